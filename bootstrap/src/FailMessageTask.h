// Shows a failure in a message box and ends the run.

#ifndef BOOTSTRAP_SRC_FAILMESSAGETASK_H_
#define BOOTSTRAP_SRC_FAILMESSAGETASK_H_

#include <string>

#include "Task.h"

class FailMessageTask : public Task {
 public:
  // `firstInstall`: the failed step had no earlier installation to fall back
  // on. Kept for the record; the run ends either way.
  FailMessageTask(const std::string& text,
                  bool firstInstall,
                  LogFile& log,
                  TaskFactory& factory)
      : Task(log, factory), firstInstall(firstInstall) {
    message = text;
  }

  // Always false.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) override;

  // This task's text, else that of `other`, else "Unknown error".
  static std::string chooseText(const Task& task,
                                const std::shared_ptr<Task>& other);

 private:
  // Stored for the record, never read.
  [[maybe_unused]] bool firstInstall;
};

#endif  // BOOTSTRAP_SRC_FAILMESSAGETASK_H_
