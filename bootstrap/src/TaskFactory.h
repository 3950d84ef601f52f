// Builds every task of the framework; tasks use it to build the tasks they
// queue. The only implementation is DefualtTaskFactory.

#ifndef BOOTSTRAP_SRC_TASKFACTORY_H_
#define BOOTSTRAP_SRC_TASKFACTORY_H_

#include <memory>
#include <string>

class File;
class Task;

// The creators are pure virtual, so a new one must be added to each concrete factory, including
// those used in tests. They return std::shared_ptr because tasks call shared_from_this(), which
// needs such an owner.
class TaskFactory {
 public:
  virtual std::shared_ptr<Task> createCheckConfigurationTask() = 0;
  // The follow-up tasks are passed in ready-made, so a chain is built from its end backwards.
  virtual std::shared_ptr<Task> createDownloadFileTask(
      const std::string& url,
      const std::string& path,
      const std::string& text,
      int tries,
      const std::string& sha1,
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) = 0;
  // StartJarTask passes true for `firstInstall` when the jar is missing and false when Java fails
  // to start. With an empty `message` the text comes from the task it was queued for.
  virtual std::shared_ptr<Task> createFailMessageTask(
      const std::string& message,
      bool firstInstall) = 0;
  virtual std::shared_ptr<Task> createInstallJavaTask(
      const std::string& archivePath,
      const File& runtimeFolder,
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) = 0;
  virtual std::shared_ptr<Task> createInstallLauncherLibraryTask(
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) = 0;
  virtual std::shared_ptr<Task> createInstallLauncherJarTask(
      const std::string& prefix,
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) = 0;
  virtual std::shared_ptr<Task> createStartLibraryTask() = 0;
  virtual std::shared_ptr<Task> createStartJarTask() = 0;
  virtual std::shared_ptr<Task> createUpdateLauncherTask(
      const std::string& path,
      std::shared_ptr<Task> fallback) = 0;
  virtual std::shared_ptr<Task> createWarnLogTask(
      const std::string& message) = 0;

 protected:
  // Not deleted through this interface.
  ~TaskFactory() = default;
};

#endif  // BOOTSTRAP_SRC_TASKFACTORY_H_
