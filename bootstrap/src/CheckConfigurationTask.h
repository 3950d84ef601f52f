// The first task of a run: fetches the configuration document and queues the
// downloads, installs and the start of the launcher that it calls for.

#ifndef BOOTSTRAP_SRC_CHECKCONFIGURATIONTASK_H_
#define BOOTSTRAP_SRC_CHECKCONFIGURATIONTASK_H_

#include "Task.h"

class LauncherConfiguration;

class CheckConfigurationTask : public Task {
 public:
  CheckConfigurationTask(LogFile& log, TaskFactory& factory)
      : Task(log, factory) {}

  // Always true; a missing document with nothing to start on queues the
  // message that ends the run.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) override;

 private:
  void updateNativeLauncher(LauncherConfiguration& configuration,
                            TaskRunner& runner,
                            Settings& settings,
                            Platform* platform);
  void updateJavaVersion(LauncherConfiguration& configuration,
                         TaskRunner& runner,
                         Platform* platform,
                         Settings& settings);
  void updateGameLauncher(LauncherConfiguration& configuration,
                          Platform* platform,
                          TaskRunner& runner,
                          Settings& settings);
  void runJavaLauncher(TaskRunner& runner, Platform* platform);
};

#endif  // BOOTSTRAP_SRC_CHECKCONFIGURATIONTASK_H_
