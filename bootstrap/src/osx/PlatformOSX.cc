#include "osx/PlatformOSX.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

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
