// The start step of the library mode; on this platform main() starts the
// launcher library itself, so there is nothing to do.

#ifndef BOOTSTRAP_SRC_STARTLIBRARYTASK_H_
#define BOOTSTRAP_SRC_STARTLIBRARYTASK_H_

#include "Task.h"

class StartLibraryTask : public Task {
 public:
  StartLibraryTask(LogFile& log, TaskFactory& factory) : Task(log, factory) {}

  bool run(TaskRunner&,
           Platform*,
           Window&,
           Settings&,
           std::shared_ptr<Task>) override {
    return true;
  }
};

#endif  // BOOTSTRAP_SRC_STARTLIBRARYTASK_H_
