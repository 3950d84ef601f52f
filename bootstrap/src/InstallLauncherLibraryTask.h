// The install step of the library mode; on this platform the launcher
// library is part of the bundle, so there is nothing to do.

#ifndef BOOTSTRAP_SRC_INSTALLLAUNCHERLIBRARYTASK_H_
#define BOOTSTRAP_SRC_INSTALLLAUNCHERLIBRARYTASK_H_

#include "Task.h"

class InstallLauncherLibraryTask : public Task {
 public:
  InstallLauncherLibraryTask(std::shared_ptr<Task> next,
                             std::shared_ptr<Task> fallback,
                             LogFile& log,
                             TaskFactory& factory)
      : Task(log, factory),
        next(std::move(next)),
        fallback(std::move(fallback)) {}

  bool run(TaskRunner&,
           Platform*,
           Window&,
           Settings&,
           std::shared_ptr<Task>) override {
    return true;
  }

 private:
  std::shared_ptr<Task> next;
  std::shared_ptr<Task> fallback;
};

#endif  // BOOTSTRAP_SRC_INSTALLLAUNCHERLIBRARYTASK_H_
