#include "osx/PlatformOSX.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <set>

#include "LogFile.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "StringUtilities.h"
#include "Window.h"
#include "foundation/Alert.h"
#include "foundation/AppDataFolder.h"
#include "foundation/ApplicationLauncher.h"
#include "foundation/ConsoleLog.h"
#include "foundation/MainBundle.h"
#include "foundation/ProcessInfo.h"

namespace {

const size_t kExecutablePathBufferSize = 4096;

// Plans the unpacked archive in `staged` to lie over the installed `target`
// as the archive would if unpacked in place: where both have a folder of a
// name, their contents are merged; any other item of the archive replaces
// what is installed under its name as a whole. A link, in the installation or
// in the archive, is replaced as a whole, never followed. Installed items in
// `removed` (by identity) count as absent.
void planOverlay(StagedReplacement& replacement,
                 const File& staged,
                 const File& target,
                 const std::set<std::string>& removed) {
  std::vector<File> items;
  File(staged).findFiles(static_cast<File::FileSearchType>(0),
                         FindFilesPatterns::mAllFiles, false, items);
  for (const File& item : items) {
    const std::string name = StringUtilities::split(item.getPath(), '/').back();
    File installed(target, name);
    if (item.isDirectory() && !item.isLink() && installed.isDirectory() &&
        !installed.isLink() && removed.count(installed.getIdentity()) == 0) {
      planOverlay(replacement, item, installed, removed);
    } else {
      replacement.add(item.getPath(), installed.getPath());
    }
  }
}

// Makes the bundle's own program and its updater's program below `contents`
// (a "Contents" folder) executable, so that the bundle starts and can update
// itself again; those that are missing are passed over.
void makeOwnProgramsExecutable(const std::string& contents) {
  for (const std::string& program :
       {contents + "/MacOS/bootstrap",
        foundation::applicationExecutable(contents +
                                          "/Tessaline Updater.app")}) {
    File file(program);
    if (file.isFile())
      file.setExecutableFlag();
  }
}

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

void PlatformOSX::makeStagedProgramsExecutable(const File& staging,
                                               const Settings& settings) {
  // The application folder's place in the staged bundle.
  const std::vector<std::string> appDirParts =
      StringUtilities::split(File(settings.appDir).getAbsolutePath(), '/');
  const File contents(staging, appDirParts.empty() ? "" : appDirParts.back());
  std::vector<File> runtimes;
  getJavaDir(settings.is64, contents.getPath())
      .findFiles(File::DirectoriesOnly, FindFilesPatterns::mAllFiles, false,
                 runtimes);
  for (const File& runtime : runtimes)
    makeRuntimeExecutable(runtime);
  makeBundleProgramsExecutable(contents.getPath());
  makeOwnProgramsExecutable(contents.getPath());
}

bool PlatformOSX::unpackUpdater(const File& archive,
                                Settings& settings,
                                Window& window) {
  window.setProgress(100);
  window.setTitle("Setting up runtime");
  window.setText("");
  window.setIndeterminate(true);

  const File bundle = bundleFolder(settings);
  const File staging = stagingFolderFor(bundle);
  StagedReplacement::finishInterrupted(staging, *log);
  bool installed = unpackZip(archive.getPath(), staging.getPath());
  if (installed) {
    StagedReplacement replacement(staging, *log);
    // These go whatever the archive brings; what it brings in their place
    // then comes in as a whole. Relative to the application folder.
    std::set<std::string> removed;
    for (const char* name :
         {"runtime", "game", "launcher.jar", "Updater.app"}) {
      File item(name);
      if (item.getIdentity().empty())
        continue;
      removed.insert(item.getIdentity());
      replacement.add("", item.getPath());
    }
    planOverlay(replacement, staging, bundle, removed);
    makeStagedProgramsExecutable(staging, settings);
    installed = replacement.commit();
  }
  // What is left of the staging, after a failure too.
  StagedReplacement::finishInterrupted(staging, *log);
  archive.remove();
  if (!installed) {
    *log << "The native launcher could not be installed; the installed "
            "launcher is kept"
         << std::endl;
    return false;
  }

  // The runtime the archive brought, whatever its version is called.
  settings.javaVersion = getLatestJava(settings.is64, ".");
  const File bin = makeRuntimeExecutable(installedRuntime(*this, settings));
  *log << "Java bin dir: " << bin.getPath() << std::endl;
  makeBundleProgramsExecutable(settings.appDir);
  makeOwnProgramsExecutable(settings.appDir);
  return true;
}
