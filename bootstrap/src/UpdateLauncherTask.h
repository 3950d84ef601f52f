// Installs a downloaded native launcher through the platform layer.

#ifndef BOOTSTRAP_SRC_UPDATELAUNCHERTASK_H_
#define BOOTSTRAP_SRC_UPDATELAUNCHERTASK_H_

#include <string>

#include "Task.h"

class UpdateLauncherTask : public Task {
 public:
  UpdateLauncherTask(const std::string& path,
                     std::shared_ptr<Task> fallback,
                     LogFile& log,
                     TaskFactory& factory)
      : Task(log, factory), path(path), fallback(std::move(fallback)) {}

  // On macOS the archive is unpacked over the bundle and the run goes on;
  // on Windows the native updater is started and the run ends. An archive
  // that cannot be installed queues `fallback` next, or else the native
  // launcher's failure message.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) override;

 private:
  std::string path;
  std::shared_ptr<Task> fallback;
};

#endif  // BOOTSTRAP_SRC_UPDATELAUNCHERTASK_H_
