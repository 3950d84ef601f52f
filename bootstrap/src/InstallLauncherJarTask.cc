#include "InstallLauncherJarTask.h"

#include "File.h"
#include "LogFile.h"
#include "PlatformCommon.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "Window.h"

namespace {

File installedJar(const Settings& settings) {
  return File(settings.launcherDir, settings.jarName);
}

// What the download `prefix` + "tmp.jar.lzma" decodes to.
File decodedJar(const std::string& prefix) {
  return File(prefix + "tmp.jar");
}

}  // namespace

InstallLauncherJarTask::InstallLauncherJarTask(const std::string& prefix,
                                               std::shared_ptr<Task> next,
                                               std::shared_ptr<Task> fallback,
                                               LogFile& log,
                                               TaskFactory& factory)
    : InstallTask("Installing launcher jar",
                  std::move(next),
                  std::move(fallback),
                  log,
                  factory),
      prefix(prefix) {}

bool InstallLauncherJarTask::unpack(Platform* platform,
                                    Window& window,
                                    Settings& settings) {
  window.setIndeterminate(true);
  window.setTitle("Unpacking launcher jar");
  log << "Unpacking launcher jar" << std::endl;
  window.setText("");
  window.setProgress(100);

  std::string lzma = prefix + "tmp.jar.lzma";
  // Beside the installed jar, which the temporary folder need not be.
  StagedReplacement::finishInterrupted(stagingFolderFor(installedJar(settings)),
                                       log);
  bool unpacked = platform->unpackLZMA(lzma, decodedJar(prefix).getPath());
  File(lzma).remove();
  return unpacked;
}

InstallTask::Outcome InstallLauncherJarTask::install(bool unpacked,
                                                     bool,
                                                     Platform*,
                                                     Settings& settings) {
  File jar = decodedJar(prefix);
  const File installed = installedJar(settings);
  const File staged = stagingFolderFor(installed);
  bool done = false;
  if (!unpacked) {
    log << "The launcher jar could not be unpacked; the installed jar is kept"
        << std::endl;
  } else if (!jar.move(staged.getPath())) {
    log << "Could not move " << jar.getPath() << " to " << staged.getPath()
        << "; the installed jar is kept" << std::endl;
  } else {
    StagedReplacement replacement(staged, log);
    replacement.add(staged.getPath(), installed.getPath());
    done = replacement.commit();
  }
  jar.remove();
  StagedReplacement::finishInterrupted(staged, log);

  if (!done) {
    // No start follows without the jar.
    return failed(!installed.isFile(), settings.downloadGameLauncherMessage,
                  settings.updateGameLauncherMessage);
  }
  settings.jarHash = File(installed).getSHA1();
  return Outcome(Outcome::kGoOn);
}
