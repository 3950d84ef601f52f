#include "InstallJavaTask.h"

#include <atomic>
#include <vector>

#include "LogFile.h"
#include "PlatformCommon.h"
#include "Settings.h"
#include "TaskRunner.h"
#include "Window.h"

InstallJavaTask::InstallJavaTask(const std::string& archivePath,
                                 const File& runtimeFolder,
                                 std::shared_ptr<Task> next,
                                 std::shared_ptr<Task> fallback,
                                 LogFile& log,
                                 TaskFactory& factory)
    : Task(log, factory),
      archive(archivePath),
      runtimeFolder(runtimeFolder),
      next(std::move(next)),
      fallback(std::move(fallback)) {}

namespace {

// Puts `staging` at `destination`, replacing what is there only once the
// staged folder can take its place; on failure the old one is put back.
bool replaceWith(File staging, const File& destination, LogFile& log) {
  File previous(destination.getPath() + "_old_tmp");
  previous.remove();
  const bool hadPrevious = destination.exist();
  if (hadPrevious && !File(destination).move(previous.getPath())) {
    log << "Could not move " << destination.getPath() << " aside" << std::endl;
    return false;
  }
  if (!staging.move(destination.getPath())) {
    log << "Could not move " << staging.getPath() << " to "
        << destination.getPath() << std::endl;
    if (hadPrevious)
      previous.move(destination.getPath());
    return false;
  }
  previous.remove();
  return true;
}

}  // namespace

bool InstallJavaTask::run(TaskRunner& runner,
                          Platform* platform,
                          Window& window,
                          Settings& settings,
                          std::shared_ptr<Task>) {
  log << "Installing java" << std::endl;
  // Shared with the close callback, which may outlive this run.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  window.setOnClose([cancelled] { *cancelled = true; });
  window.setProgress(100);
  window.setTitle("Setting up runtime");
  window.setText("");
  window.setIndeterminate(true);

  std::string lzma = archive.getPath() + ".lzma";
  std::string zip = archive.getPath() + ".zip";
  File staging(runtimeFolder.getPath() + "_tmp");
  staging.remove();
  bool unpacked = platform->unpackLZMA(lzma, zip);
  File(lzma).remove();
  unpacked = unpacked && platform->unpackZip(zip, staging.getPath());
  File(zip).remove();
  window.setOnClose(nullptr);

  bool installed = false;
  if (!unpacked) {
    log << "The runtime could not be unpacked; the installed runtime is kept"
        << std::endl;
  } else if (!*cancelled) {
    installed = replaceWith(staging, runtimeFolder, log);
  }
  staging.remove();

  if (installed) {
    platform->clearOldJREs(settings.javaVersion, settings);
    makeRuntimeExecutable(runtimeFolder, log);
  } else {
    // The start must use a runtime that is really there.
    settings.javaVersion = platform->getLatestJava(settings.is64, ".");
  }

  if (!*cancelled && next)
    runner.addTaskNext(next, shared_from_this());
  else if (fallback)
    runner.addTaskNext(fallback, shared_from_this());
  return true;
}
