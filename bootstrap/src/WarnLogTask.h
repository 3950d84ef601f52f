// Writes a warning to the log and lets the run go on.

#ifndef BOOTSTRAP_SRC_WARNLOGTASK_H_
#define BOOTSTRAP_SRC_WARNLOGTASK_H_

#include <string>

#include "Task.h"

class WarnLogTask : public Task {
 public:
  WarnLogTask(const std::string& text, LogFile& log, TaskFactory& factory)
      : Task(log, factory) {
    message = text;
  }

  // Always true; the text is chosen as FailMessageTask chooses it.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) override;
};

#endif  // BOOTSTRAP_SRC_WARNLOGTASK_H_
