// The run of the tasks that install a download (InstallJavaTask,
// InstallLauncherJarTask), written once: the window shows the install, a
// close of the window is noted while the download is unpacked, and what the
// install came to decides how the run goes on.

#ifndef BOOTSTRAP_SRC_INSTALLTASK_H_
#define BOOTSTRAP_SRC_INSTALLTASK_H_

#include <memory>
#include <string>
#include <utility>

#include "Task.h"

class InstallTask : public Task {
 public:
  // Logs the task's first line, then unpack(), then install(), and then, as
  // install() answers: queues `next` to run next, or `fallback` when there is
  // no `next` or the window was closed during unpack(); or queues the
  // failure's message to run next; or ends the run (false). True otherwise.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) final;

 protected:
  // What an install came to.
  struct Outcome {
    enum Then { kGoOn, kShowFailure, kEndRun };
    explicit Outcome(Then then,
                     std::string message = "",
                     bool firstInstall = false)
        : then(then), message(std::move(message)), firstInstall(firstInstall) {}

    Then then;
    // kShowFailure: the message box's text, and whether nothing was
    // installed before.
    std::string message;
    bool firstInstall;
  };
  // As a failed download of it would be: with the first install's message
  // when `none` was installed before, else with the update's.
  static Outcome failed(bool none,
                        const std::string& firstInstallMessage,
                        const std::string& updateMessage);

  InstallTask(std::string firstLine,
              std::shared_ptr<Task> next,
              std::shared_ptr<Task> fallback,
              LogFile& log,
              TaskFactory& factory);

  // Shows the install on `window` and unpacks the download, while the user
  // may close the window. True only when the download was unpacked in full.
  virtual bool unpack(Platform* platform,
                      Window& window,
                      Settings& settings) = 0;

  // Puts in place what unpack() made, or keeps what is installed. `unpacked`
  // is unpack()'s answer, `closed` whether the window was closed during it;
  // no close is noted after it.
  virtual Outcome install(bool unpacked,
                          bool closed,
                          Platform* platform,
                          Settings& settings) = 0;

 private:
  const std::string firstLine;
  std::shared_ptr<Task> next;
  std::shared_ptr<Task> fallback;
};

#endif  // BOOTSTRAP_SRC_INSTALLTASK_H_
