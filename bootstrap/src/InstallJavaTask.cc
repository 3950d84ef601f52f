#include "InstallJavaTask.h"

#include "LogFile.h"
#include "PlatformCommon.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "Window.h"

InstallJavaTask::InstallJavaTask(const std::string& archivePath,
                                 const File& runtimeFolder,
                                 std::shared_ptr<Task> next,
                                 std::shared_ptr<Task> fallback,
                                 LogFile& log,
                                 TaskFactory& factory)
    : InstallTask("Installing java",
                  std::move(next),
                  std::move(fallback),
                  log,
                  factory),
      archive(archivePath),
      runtimeFolder(runtimeFolder) {}

bool InstallJavaTask::unpack(Platform* platform, Window& window, Settings&) {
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
  return unpacked;
}

InstallTask::Outcome InstallJavaTask::install(bool unpacked,
                                              bool closed,
                                              Platform* platform,
                                              Settings& settings) {
  const File staging = stagingFolderFor(runtimeFolder);
  bool installed = false;
  if (!unpacked) {
    log << "The runtime could not be unpacked; the installed runtime is kept"
        << std::endl;
  } else if (!closed) {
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
    return Outcome(Outcome::kGoOn);
  }
  // The start must use a runtime that is really there.
  settings.javaVersion = platform->getLatestJava(settings.is64, ".");
  const bool none = settings.javaVersion.empty();
  if (closed && none) {
    // The user closed the window, and nothing could start without a
    // runtime: the run ends here, without a failure's message.
    log << "The window was closed; the runtime install was interrupted"
        << std::endl;
    return Outcome(Outcome::kEndRun);
  }
  if (closed)
    return Outcome(Outcome::kGoOn);  // With the runtime that is installed.
  return failed(none, settings.downloadRuntimeMessage,
                settings.updateRuntimeMessage);
}
