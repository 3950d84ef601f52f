#include "InstallJavaTask.h"

#include <atomic>
#include <vector>

#include "LogFile.h"
#include "PlatformCommon.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "TaskFactory.h"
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
  const File staging = stagingFolderFor(runtimeFolder);
  StagedReplacement::finishInterrupted(staging, log);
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
    // Before it takes its place: a runtime in place is ready to run, also
    // when a crash comes right after the move.
    makeRuntimeExecutable(staging);
    StagedReplacement replacement(staging, log);
    replacement.add(staging.getPath(), runtimeFolder.getPath());
    installed = replacement.commit();
  }
  StagedReplacement::finishInterrupted(staging, log);

  if (installed) {
    platform->clearOldJREs(settings.javaVersion, settings);
    const File bin = makeRuntimeExecutable(runtimeFolder);
    log << "Java bin dir: " << bin.getPath() << std::endl;
  } else {
    // The start must use a runtime that is really there.
    settings.javaVersion = platform->getLatestJava(settings.is64, ".");
    if (*cancelled && settings.javaVersion.empty()) {
      // The user closed the window, and nothing could start without a
      // runtime: the run ends here, without a failure's message.
      log << "The window was closed; the runtime install was interrupted"
          << std::endl;
      return false;
    }
    if (!*cancelled) {
      // As a failed download of it would: the message ends the run.
      const bool none = settings.javaVersion.empty();
      runner.addTaskNext(
          factory.createFailMessageTask(none ? settings.downloadRuntimeMessage
                                             : settings.updateRuntimeMessage,
                                        none),
          shared_from_this());
      return true;
    }
  }

  if (!*cancelled && next)
    runner.addTaskNext(next, shared_from_this());
  else if (fallback)
    runner.addTaskNext(fallback, shared_from_this());
  return true;
}
