// Installs a downloaded launcher jar: decodes the ".lzma" download, moves the
// jar beside the installed one (copying it when the temporary folder lies on
// another file system) and puts it in place by StagedReplacement.

#ifndef BOOTSTRAP_SRC_INSTALLLAUNCHERJARTASK_H_
#define BOOTSTRAP_SRC_INSTALLLAUNCHERJARTASK_H_

#include <string>

#include "Task.h"

class InstallLauncherJarTask : public Task {
 public:
  // `prefix` + "tmp.jar.lzma" is the download.
  InstallLauncherJarTask(const std::string& prefix,
                         std::shared_ptr<Task> next,
                         std::shared_ptr<Task> fallback,
                         LogFile& log,
                         TaskFactory& factory);

  // Always true. The installed jar is replaced only by a completely decoded
  // one; after a failure it stays, and the jar's failure message is queued
  // next, as its download would.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) override;

 private:
  std::string prefix;
  std::shared_ptr<Task> next;
  std::shared_ptr<Task> fallback;
};

#endif  // BOOTSTRAP_SRC_INSTALLLAUNCHERJARTASK_H_
