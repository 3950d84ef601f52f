#include "Settings.h"

#include "BuildSettings.h"
#include "Platform.h"

namespace {

const char kProductName[] = "Tessaline";
const char kConfigPath[] = "/tl-staging/launcher.json";
const char kMainClass[] = "net.tessaline.launcher.Main";
// The document is a few kilobytes; a server that drips or floods it must
// not hold the start.
const unsigned kConfigDeadlineMs = 60000;
// 4 * 1,048,576 = 4,194,304 bytes.
const unsigned long long kConfigMaxBytes = 4ull << 20;

// The lock folder an option names. A path's normal form drops trailing
// separators, which would turn the root into the empty path, that is, into
// no lock folder at all; the root stays the root instead.
File lockFolder(const std::string& value) {
  File folder(value);
  if (folder.getPath().empty() && !value.empty())
    return File("/.");
  return folder;
}

}  // namespace

Settings::Settings(Platform* platform, std::vector<std::string>& arguments)
    : version(build_settings::versionName()),
      executable(platform->getApplicationExecutableName(arguments)),
      updater("tools/NativeUpdater.exe"),
      jarName("launcher.jar"),
      configDeadlineMs(kConfigDeadlineMs),
      configMaxBytes(kConfigMaxBytes),
      launcherDir("."),
      tmpDir("."),
      startDir("."),
      lockDir("."),
      is64(false),
      arguments(&arguments) {
  // The elements the program was given; the two appended below are for the
  // task framework only and are never read as an option or its value.
  const size_t ownCount = arguments.size();
  arguments.push_back("--nativeLauncherVersion");
  arguments.push_back(version);

  for (size_t i = 0; i + 1 < ownCount; ++i) {
    const std::string& option = arguments[i];
    if (option == "--workDir") {
      arguments[i + 1] = File(arguments[i + 1]).createDirectoryAndGetFullPath();
    } else if (option == "--tmpDir") {
      tmpDir = File(arguments[i + 1]);
    } else if (option == "--lockDir") {
      lockDir = lockFolder(arguments[i + 1]);
    }
  }
  const std::vector<std::string> own(arguments.begin(),
                                     arguments.begin() + ownCount);

  appDir = platform->getApplicationDir(own);
  platform->setRunDir(appDir);
  startDir = File(getStartDirPath(startDirError, own, platform));
  launcherDir = File(getLaucherPath(appDir, startDir.getPath(), platform));
  if (tmpDir.getPath() == "." || tmpDir.getPath().empty())
    tmpDir = File(startDir, "tmp");
  if (!tmpDir.exist())
    tmpDir.mkDirs();
  appHash = executable.getSHA1();
  is64 = platform->is64Compatible();
  javaVersion = platform->getLatestJava(is64, "");
  configUrl = build_settings::metaServerBaseUrl() + kConfigPath;
  mainClass = kMainClass;
  libraryHash = File(launcherDir, "launcher.dll").getSHA1();
  jarHash = File(launcherDir, jarName).getSHA1();

  downloadGameMessage =
      getStringFromGame("Unable to download <game>. Please try again later.");
  downloadNativeLauncherMessage =
      getStringFromGame("Unable to download the <game> Native Launcher");
  downloadGameLauncherMessage =
      getStringFromGame("Unable to update the <game> Game Launcher");
  downloadRuntimeMessage =
      getStringFromGame("Unable to download the <game> Runtime Environment");
  updateNativeLauncherMessage =
      getStringFromGame("Unable to update the <game> Native Launcher");
  updateGameLauncherMessage =
      getStringFromGame("Unable to update the <game> Game Launcher");
  updateRuntimeMessage =
      getStringFromGame("Unable to update the <game> Runtime Environment");
  startRuntimeMessage = getStringFromGame(
      "Unable to start the <game> Runtime Environment. This is most likely "
      "caused by a corruption. Please try to reinstall <game>.");
  runFromDiskImageMessage = getStringFromGame(
      "Unable to start <game>, if you are running from a dmg, please drag to "
      "Applications and try again");
  launcherTitleMessage = getStringFromGame("<game> Launcher");
}

// The first "--workDir" decides and later ones are ignored, whereas the last "--tmpDir" wins.
// Without a value the application data folder remains.
std::string Settings::getStartDirPath(std::string& error,
                                      const std::vector<std::string>& arguments,
                                      Platform* platform) {
  std::string result = platform->getAppDataFolder();
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] != "--workDir")
      continue;
    if (i + 1 < arguments.size()) {
      result = arguments[i + 1];
      File folder(result);
      // mkDirs must also succeed for an existing folder, because the constructor has normally
      // created it by now.
      if (folder.isFile() || !folder.mkDirs()) {
        error = std::string("Cannot start ") + kProductName + " in \"" +
                result + "\": the specified path is not a valid directory.";
        return "";
      }
    }
    break;
  }
  return result;
}

std::string Settings::getLaucherPath(std::string& appDir,
                                     std::string startDir,
                                     Platform* platform) {
  // An empty start path, left by a refused "--workDir", therefore gives an empty launcher path
  // here.
  if (platform->isOSX())
    return startDir;
  return appDir + "/game";
}

std::string Settings::getStringFromGame(const std::string& text) {
  return replaceString(text, "<game>", kProductName);
}

std::string Settings::replaceString(std::string subject,
                                    const std::string& search,
                                    const std::string& replacement) {
  // An empty string is found at every position, so the loop below would not end.
  if (search.empty())
    return subject;
  size_t position = 0;
  while ((position = subject.find(search, position)) != std::string::npos) {
    subject.replace(position, search.size(), replacement);
    // Steps over the inserted text; replacing "<game>" by "<game>!" would otherwise match its own
    // output forever.
    position += replacement.size();
  }
  return subject;
}

std::vector<std::string> Settings::getJavaArguments() const {
  for (auto it = arguments->begin(); it != arguments->end(); ++it) {
    // compare() clamps its length, so an empty or one-character element is simply no match. The
    // copy returned includes the pair the constructor appended.
    if (it->compare(0, 2, "--") == 0)
      return std::vector<std::string>(it, arguments->end());
  }
  return {};
}

bool Settings::checkValidStartDirectory(Platform* platform) {
  if (startDirError.empty())
    return true;
  platform->showMessageBox(startDirError, *this);
  return false;
}
