// The factory of every task; each task gets the factory's log and the
// factory itself.

#ifndef BOOTSTRAP_SRC_DEFUALTTASKFACTORY_H_
#define BOOTSTRAP_SRC_DEFUALTTASKFACTORY_H_

#include "TaskFactory.h"

class LogFile;

// The name's spelling is deliberate: it is the factory's established name.
class DefualtTaskFactory final : public TaskFactory {
 public:
  // `log` must outlive the factory and its tasks.
  explicit DefualtTaskFactory(LogFile& log) : log(log) {}

  std::shared_ptr<Task> createCheckConfigurationTask() override;
  // `next` is queued after a file with the expected hash and `fallback` after a failure; either
  // may be null. With `tries` at 0 nothing is requested and the task goes straight to `fallback`.
  std::shared_ptr<Task> createDownloadFileTask(
      const std::string& url,
      const std::string& path,
      const std::string& text,
      int tries,
      const std::string& sha1,
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) override;
  std::shared_ptr<Task> createFailMessageTask(const std::string& message,
                                              bool firstInstall) override;
  std::shared_ptr<Task> createInstallJavaTask(
      const std::string& archivePath,
      const File& runtimeFolder,
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) override;
  std::shared_ptr<Task> createInstallLauncherLibraryTask(
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) override;
  std::shared_ptr<Task> createInstallLauncherJarTask(
      const std::string& prefix,
      std::shared_ptr<Task> next,
      std::shared_ptr<Task> fallback) override;
  std::shared_ptr<Task> createStartLibraryTask() override;
  std::shared_ptr<Task> createStartJarTask() override;
  std::shared_ptr<Task> createUpdateLauncherTask(
      const std::string& path,
      std::shared_ptr<Task> fallback) override;
  std::shared_ptr<Task> createWarnLogTask(const std::string& message) override;

 private:
  // Passed on to each task, so the whole run writes to one log.
  LogFile& log;
};

#endif  // BOOTSTRAP_SRC_DEFUALTTASKFACTORY_H_
