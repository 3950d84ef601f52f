/*
 * Weighs what is installed against the configuration document and queues the downloads, installs
 * and start that follow from it. A download task carries two follow-ups: the install for success
 * and a message for failure. Since a message task ends the run, the start, queued last, is not
 * reached after a failed download. Without a document the run continues with what is installed, or
 * ends with a message.
 */
#include "CheckConfigurationTask.h"

#include "LauncherConfiguration.h"
#include "LogFile.h"
#include "Platform.h"
#include "PlatformCommon.h"
#include "Settings.h"
#include "StringUtilities.h"
#include "TaskFactory.h"
#include "TaskRunner.h"

bool CheckConfigurationTask::run(TaskRunner& runner,
                                 Platform* platform,
                                 Window&,
                                 Settings& settings,
                                 std::shared_ptr<Task>) {
  LauncherConfiguration configuration(platform, settings, log);
  if (configuration.loaded) {
    log << "Downloaded config" << std::endl;
    // Asked once and kept, because the answer decides three things: the native download, whether
    // the other updates are considered, and whether a start is queued. With an update due on
    // Windows, only the native download is queued; on macOS the same update is followed by the
    // runtime, the game launcher and the start.
    const bool nativeUpdate = configuration.shouldUpdateNativeLauncher();
    if (nativeUpdate)
      updateNativeLauncher(configuration, runner, settings, platform);
    if (platform->isOSX() || !nativeUpdate) {
      if (configuration.shouldUpdateJavaRuntime())
        updateJavaVersion(configuration, runner, platform, settings);
      if (configuration.shouldUpdateJavaLauncher())
        updateGameLauncher(configuration, platform, runner, settings);
    }
    log << "Check to see if we can run the launcher" << std::endl;
    // Elsewhere the native update ends the run and its updater takes over.
    if (!platform->isOSX() && nativeUpdate)
      return true;
    runJavaLauncher(runner, platform);
    return true;
  }

  log << "Failed to download manifest" << std::endl;
  // With no document there is no jar address, so in jar mode this call can at most create the
  // launcher folder. In library mode it still queues the library install, which is given nothing
  // from the document.
  if (configuration.shouldUpdateJavaLauncher())
    updateGameLauncher(configuration, platform, runner, settings);
  if (configuration.canRunWithoutConfig()) {
    runJavaLauncher(runner, platform);
  } else {
    // The message stands in for the start: its task returns false, which ends the run.
    runner.addTaskNext(
        factory.createFailMessageTask(settings.downloadGameMessage, true),
        nullptr);
  }
  return true;
}

void CheckConfigurationTask::updateNativeLauncher(
    LauncherConfiguration& configuration,
    TaskRunner& runner,
    Settings& settings,
    Platform* platform) {
  log << "Native launcher outdated!" << std::endl;
  log << "Hash should be " << configuration.appHash << std::endl;
  std::string path = settings.tmpDir.getPath() + "/tmpLauncher.tmp";
  auto install = factory.createUpdateLauncherTask(path, nullptr);
  auto failure = factory.createFailMessageTask(
      settings.updateNativeLauncherMessage, false);
  // On this platform the native launcher's archive brings the runtime along.
  std::string heading =
      platform->isOSX() ? "Downloading runtime" : "Downloading native launcher";
  // The fetched file is checked against downloadHash; appHash is only logged in this method. After
  // three failed tries the failure message ends the run.
  runner.addTask(factory.createDownloadFileTask(
                     configuration.appLink, path, heading, 3,
                     configuration.downloadHash, install, failure),
                 shared_from_this());
}

void CheckConfigurationTask::updateJavaVersion(
    LauncherConfiguration& configuration,
    TaskRunner& runner,
    Platform* platform,
    Settings& settings) {
  log << "Update Java Version" << std::endl;
  // Must be read before settings.javaVersion is overwritten below, or a first install would be
  // reported as a failed update.
  const bool noneInstalled = settings.javaVersion.empty();
  auto failure =
      noneInstalled
          ? factory.createFailMessageTask(settings.downloadRuntimeMessage, true)
          : factory.createFailMessageTask(settings.updateRuntimeMessage, false);
  // The version names a folder below the runtime folder: anything but one
  // plain name could place the runtime, or the removal of old ones,
  // elsewhere. A name with "_tmp" is the install's own staging (or close
  // enough to be taken for it), which every start removes.
  if (!StringUtilities::isPlainPathComponent(configuration.javaVersion) ||
      isInstallLeftover(configuration.javaVersion)) {
    log << "Refused runtime version: " << configuration.javaVersion
        << std::endl;
    // A refused name is treated like a failed download: the message ends the run. Returning here
    // keeps settings.javaVersion at its old value and builds no path from the name, so "v2_tmp"
    // never becomes a runtime folder.
    runner.addTask(failure, shared_from_this());
    return;
  }
  File runtimeFolder(platform->getJavaDir(settings.is64, "."),
                     configuration.javaVersion);
  log << "Runtime outdated!" << std::endl;
  log << "Runtime version should be should be " << configuration.javaVersion
      << std::endl;
  // Changed as soon as the download is queued, before anything is installed. If the download
  // fails, its message ends the run, so no start follows with a version that was not fetched.
  settings.javaVersion = configuration.javaVersion;

  File base(settings.tmpDir, "/_tmpJava");
  std::string archive = base.getPath() + ".lzma";
  // The install task is given the path without its ending, while the download writes to the same
  // path plus ".lzma". Both sides have to agree on that ending.
  auto install = factory.createInstallJavaTask(base.getPath(), runtimeFolder,
                                               nullptr, nullptr);
  runner.addTask(factory.createDownloadFileTask(
                     configuration.javaUrl, archive, "Downloading runtime", 3,
                     configuration.javaSha1, install, failure),
                 shared_from_this());
}

void CheckConfigurationTask::updateGameLauncher(
    LauncherConfiguration& configuration,
    Platform* platform,
    TaskRunner& runner,
    Settings& settings) {
  log << "Game launcher outdated!" << std::endl;
  // These folder changes happen at once, not as queued tasks. In library mode on Windows an
  // existing launcher folder is removed; in jar mode a missing one is created and an existing one
  // is left alone.
  if (platform->isWindows() && settings.launcherDir.isDirectory() &&
      !platform->shouldUseJar()) {
    settings.launcherDir.remove();
  } else if (!settings.launcherDir.isDirectory() && platform->shouldUseJar()) {
    settings.launcherDir.mkDirs();
  }

  if (!platform->shouldUseJar()) {
    runner.addTask(factory.createInstallLauncherLibraryTask(nullptr, nullptr),
                   nullptr);
    return;
  }
  // Without an address there is nothing to download (no document was read,
  // or it names no jar); the installed jar, if any, is started as it is.
  if (configuration.jarLzmaUrl.empty()) {
    log << "No address for the launcher jar; nothing is downloaded"
        << std::endl;
    return;
  }
  File base(settings.tmpDir, "launcher");
  // An empty jarHash selects the first-download text. Either message ends the run, even when an
  // older jar is installed.
  auto failure = settings.jarHash.empty()
                     ? factory.createFailMessageTask(
                           settings.downloadGameLauncherMessage, true)
                     : factory.createFailMessageTask(
                           settings.updateGameLauncherMessage, false);
  auto install =
      factory.createInstallLauncherJarTask(base.getPath(), nullptr, nullptr);
  // The name is joined without a separator: a base of "/t/launcher" gives
  // "/t/launchertmp.jar.lzma", a file beside "/t/launcher" and not inside it. The install task
  // receives only the bare prefix.
  runner.addTask(factory.createDownloadFileTask(
                     configuration.jarLzmaUrl, base.getPath() + "tmp.jar.lzma",
                     "Downloading launcher", 3, configuration.jarLzmaSha1,
                     install, failure),
                 nullptr);
}

void CheckConfigurationTask::runJavaLauncher(TaskRunner& runner,
                                             Platform* platform) {
  // The same shouldUseJar() answer picks jar or library in updateGameLauncher, so the kind that is
  // started matches the kind that is installed.
  runner.addTask(platform->shouldUseJar() ? factory.createStartJarTask()
                                          : factory.createStartLibraryTask(),
                 shared_from_this());
}
