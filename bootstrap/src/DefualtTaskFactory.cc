/*
 * Creates the tasks behind the TaskFactory interface. Each method builds a new object and passes
 * it the shared log and this factory, so that a running task can create the ones that follow it.
 * Tasks must be owned by a shared_ptr, as they are here, because DownloadFileTask hands itself on
 * through shared_from_this().
 */
#include "DefualtTaskFactory.h"

#include "CheckConfigurationTask.h"
#include "DownloadFileTask.h"
#include "FailMessageTask.h"
#include "InstallJavaTask.h"
#include "InstallLauncherJarTask.h"
#include "InstallLauncherLibraryTask.h"
#include "StartJarTask.h"
#include "StartLibraryTask.h"
#include "UpdateLauncherTask.h"
#include "WarnLogTask.h"

std::shared_ptr<Task> DefualtTaskFactory::createCheckConfigurationTask() {
  return std::make_shared<CheckConfigurationTask>(log, *this);
}

// The follow-up tasks are built by the caller first and given in here, so a chain is put together
// from its end backwards: the install task exists before the download that leads to it.
std::shared_ptr<Task> DefualtTaskFactory::createDownloadFileTask(
    const std::string& url,
    const std::string& path,
    const std::string& text,
    int tries,
    const std::string& sha1,
    std::shared_ptr<Task> next,
    std::shared_ptr<Task> fallback) {
  // `next` and `fallback` are taken by value and moved on, so the new task takes over this call's
  // reference and no extra one is counted.
  return std::make_shared<DownloadFileTask>(url, path, text, tries, sha1,
                                            std::move(next),
                                            std::move(fallback), log, *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createFailMessageTask(
    const std::string& message,
    bool firstInstall) {
  return std::make_shared<FailMessageTask>(message, firstInstall, log, *this);
}

// The same two outcomes as for a download, which lets an install stand as the `next` of a
// DownloadFileTask.
std::shared_ptr<Task> DefualtTaskFactory::createInstallJavaTask(
    const std::string& archivePath,
    const File& runtimeFolder,
    std::shared_ptr<Task> next,
    std::shared_ptr<Task> fallback) {
  return std::make_shared<InstallJavaTask>(archivePath, runtimeFolder,
                                           std::move(next), std::move(fallback),
                                           log, *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createInstallLauncherLibraryTask(
    std::shared_ptr<Task> next,
    std::shared_ptr<Task> fallback) {
  return std::make_shared<InstallLauncherLibraryTask>(
      std::move(next), std::move(fallback), log, *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createInstallLauncherJarTask(
    const std::string& prefix,
    std::shared_ptr<Task> next,
    std::shared_ptr<Task> fallback) {
  return std::make_shared<InstallLauncherJarTask>(
      prefix, std::move(next), std::move(fallback), log, *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createStartLibraryTask() {
  return std::make_shared<StartLibraryTask>(log, *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createStartJarTask() {
  return std::make_shared<StartJarTask>(log, *this);
}

// Takes a `fallback` but no `next`, unlike the download and install tasks.
std::shared_ptr<Task> DefualtTaskFactory::createUpdateLauncherTask(
    const std::string& path,
    std::shared_ptr<Task> fallback) {
  return std::make_shared<UpdateLauncherTask>(path, std::move(fallback), log,
                                              *this);
}

std::shared_ptr<Task> DefualtTaskFactory::createWarnLogTask(
    const std::string& message) {
  return std::make_shared<WarnLogTask>(message, log, *this);
}
