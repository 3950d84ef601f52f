// The bootstrap program: prepares its folders and log, works out its settings,
// fetches the configuration document, and then either starts the updater,
// shows a message, or hands over to the launcher library.

#include <memory>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "File.h"
#include "LauncherConfiguration.h"
#include "LogFile.h"
#include "Platform.h"
#include "PlatformCommon.h"
#include "RuntimeInfo.h"
#include "Settings.h"
#include "foundation/ApplicationLauncher.h"
#include "foundation/MainBundle.h"
#include "foundation/ProcessInfo.h"
#include "launcher/LauncherExports.h"
#include "osx/PlatformOSX.h"

void markFilesAsExecutable(Platform* platform, Settings& settings) {
  makeRuntimeExecutable(installedRuntime(*platform, settings));
  makeBundleProgramsExecutable(settings.appDir);
}

namespace {

// Starts "Tessaline Updater.app" of the running bundle with the bundle's
// locations and the program's own arguments, without waiting for it. A start
// that fails is logged and shown.
void startUpdater(Platform* platform,
                  LogFile& log,
                  Settings& settings,
                  int argc,
                  char** argv) {
  const std::string bundle = foundation::mainBundlePath();
  const std::string updater = bundle + "/" + "Contents/Tessaline Updater.app";
  std::vector<std::string> arguments = {
      "--nativePath",        bundle,
      "--nativeStartupPath", bundle + "/Contents",
      "--nativeExecutable",  settings.executable.getPath()};
  for (int i = 1; i < argc; ++i)
    arguments.push_back(argv[i]);
  std::string error;
  if (!foundation::launchApplication(updater, arguments, error)) {
    log << "Failed to start the updater: " << error << std::endl;
    platform->showMessageBox(settings.updateNativeLauncherMessage, settings);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The application-data folder; a failure shows up as a log that cannot
  // be opened, and the run goes on.
  File appFolder(getOSXAppFolder());
  if (!appFolder.exist())
    appFolder.mkDirs();

  // The log, rewritten at every start.
  LogFile log(appFolder.getPath() + "/nativelog.txt", false, false);

  // The platform object, deleted before the log.
  std::unique_ptr<Platform> platformObject(new PlatformOSX(log));
  Platform* platform = platformObject.get();

  // The process's arguments.
  std::vector<std::string> arguments = foundation::processArguments();

  // The settings; this changes the working directory to the application
  // folder and hashes the executable.
  Settings settings(platform, arguments);

  // The runtime-information block of the log.
  printRuntimeInfo(platform, log, settings);

  // An executable that cannot be replaced cannot be updated: typically the
  // program runs straight from a read-only disk image.
  if (!settings.executable.isWriteable()) {
    platform->showMessageBox(settings.runFromDiskImageMessage, settings);
    return -1;
  }

  // Fetch and read the configuration document.
  LauncherConfiguration configuration(platform, settings, log);

  // The installed runtime's programs and the bundle's own programs may
  // have lost their permission bits on the way (an archive, a copy).
  markFilesAsExecutable(platform, settings);

  // The update end.
  if (configuration.loaded && configuration.needsUpdate()) {
    log << "We need to update!" << std::endl;
    startUpdater(platform, log, settings, argc, argv);
    return 0;
  }

  // The message end: nothing to run and nothing to run it with.
  if (!configuration.loaded && !configuration.canRunWithoutConfig()) {
    platform->showMessageBox(settings.downloadGameMessage, settings);
    return 0;
  }

  // The hand-over end; RunLauncher returns when the launcher has quit.
  const std::string javaExecutable =
      runtimeJava(*platform, settings).getAbsolutePath();
  SetBootstrapVersionInfo(build_settings::versionName(),
                          build_settings::commit(),
                          build_settings::buildTime());
  // A launcher that could not start (no display) has said why on standard
  // error; its failure is the program's exit status.
  return RunLauncher(settings.startDir.getAbsolutePath(), javaExecutable,
                     std::string(settings.lockDir.getPath()), argc, argv);
}
