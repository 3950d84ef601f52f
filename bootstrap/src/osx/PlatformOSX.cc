#include "osx/PlatformOSX.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include "LogFile.h"
#include "Settings.h"
#include "Window.h"
#include "foundation/Alert.h"
#include "foundation/AppDataFolder.h"
#include "foundation/ConsoleLog.h"
#include "foundation/MainBundle.h"
#include "foundation/ProcessInfo.h"

namespace {

const size_t kExecutablePathBufferSize = 4096;

// The element after the first `option`, when there is one.
bool findOptionValue(const std::vector<std::string>& args,
                     const std::string& option,
                     std::string& value) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == option) {
      if (i + 1 >= args.size())
        return false;
      value = args[i + 1];
      return true;
    }
  }
  return false;
}

}  // namespace

std::string getOSXAppFolder() {
  return foundation::applicationDataFolder();
}

std::string PlatformOSX::getPlatformName() const {
  return "osx";
}

std::string PlatformOSX::getAppDataFolder() {
  return getOSXAppFolder();
}

std::string PlatformOSX::getApplicationExecutableName(
    const std::vector<std::string>& args) {
  std::string value;
  if (findOptionValue(args, "--nativeExecutable", value)) {
    foundation::consoleLog("Found executable path: %s", value.c_str());
    return value;
  }
  std::string reported;
  if (!foundation::executablePath(reported, kExecutablePathBufferSize))
    return "This is an invalid path!";
  char resolved[PATH_MAX];
  if (!realpath(reported.c_str(), resolved))
    return reported;
  foundation::consoleLog("Claimed it found a path: %s (%s) %d",
                         reported.c_str(), resolved,
                         static_cast<int>(kExecutablePathBufferSize));
  return resolved;
}

std::string PlatformOSX::getApplicationDir(
    const std::vector<std::string>& args) {
  std::string value;
  if (findOptionValue(args, "--nativeStartupPath", value))
    return value;
  return foundation::mainBundlePath() + "/Contents";
}

bool PlatformOSX::is64Compatible() {
  return true;
}

void PlatformOSX::showMessageBox(std::string message, Settings&) {
  foundation::runWarningAlert("Tessaline updater", message, "OK");
}

void PlatformOSX::setRunDir(const std::string& dir) {
  // Fire and forget: the run goes on in the current folder.
  if (chdir(dir.c_str()) != 0) {
  }
}

std::string PlatformOSX::getOSFriendlyName() {
  return "OSX " + foundation::operatingSystemVersionString();
}

std::string PlatformOSX::getJavaExecutablePath() {
  return "bin/java";
}

bool PlatformOSX::shouldUseJar() {
  return false;
}

bool PlatformOSX::isWindows() {
  return false;
}

bool PlatformOSX::isOSX() {
  return true;
}

void PlatformOSX::unpackUpdater(const File& archive,
                                Settings& settings,
                                Window& window) {
  window.setProgress(100);
  window.setTitle("Setting up runtime");
  window.setText("");
  window.setIndeterminate(true);

  // A trial run first: the installed launcher is removed only once the
  // archive is known to unpack completely and inside its destination.
  File staging(settings.tmpDir, "updater_tmp");
  staging.remove();
  bool usable = unpackZip(archive.getPath(), staging.getPath());
  staging.remove();
  if (!usable) {
    *log << "The native launcher archive could not be unpacked; the "
            "installed launcher is kept"
         << std::endl;
    archive.remove();
    return;
  }

  for (const char* installed :
       {"runtime", "game", "launcher.jar", "Updater.app"}) {
    File item(installed);
    if (item.exist())
      item.remove();
  }
  File runtime(getJavaDir(settings.is64, "."), settings.javaVersion);
  unpackZip(archive.getPath(), settings.appDir + "/..");

  makeRuntimeExecutable(runtime, *log);
  archive.remove();

  const File appDir(settings.appDir);
  for (const char* relative :
       {"MacOS/launcher", "MacOS/JavaApplicationStub",
        "Tessaline Updater/Contents/MacOS/nativeUpdater",
        "Frameworks/launcher Helper.app/Contents/MacOS/launcher Helper"}) {
    File program(appDir, relative);
    if (program.exist())
      program.setExecutableFlag();
  }
}
