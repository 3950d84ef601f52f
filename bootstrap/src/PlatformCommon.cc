#include "PlatformCommon.h"

#include "LogFile.h"
#include "LzmaUnpacker.h"
#include "ProxyInformation.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "ZipUnpacker.h"

namespace {

// The journals of runtime installs under way (StagedReplacement).
const char kRuntimeJournals[] = "self ENDSWITH '_tmp.journal'";
constexpr char kJournalSuffix[] = ".journal";

// "./runtime/jre-x64/jre1.8.0_51" gives "jre1.8.0_51"; a path without a slash comes back whole.
std::string lastPathPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Marks what lies in "bin" as executable, and the helper in "lib" if this runtime has one. Answers
// the "bin" folder.
File makeRuntimeExecutable(const File& runtimeFolder) {
  File bin(runtimeFolder, "bin");
  std::vector<File> programs;
  bin.findFiles(File::FilesOnly, FindFilesPatterns::mAllFiles, false, programs);
  for (File& program : programs)
    program.setExecutableFlag();
  File spawnHelper(runtimeFolder, "lib/jspawnhelper");
  if (spawnHelper.exist())
    spawnHelper.setExecutableFlag();
  return bin;
}

// Built from the settings alone, without looking at the disk, so it is only as current as
// settings.javaVersion.
File installedRuntime(Platform& platform, const Settings& settings) {
  return File(platform.getJavaDir(settings.is64, "."), settings.javaVersion);
}

File runtimeJava(Platform& platform, const Settings& settings) {
  return File(installedRuntime(platform, settings),
              platform.getJavaExecutablePath());
}

// The paths are relative to appDir, which is thus the bundle's Contents folder. Programs that a
// bundle lacks are passed over.
void makeBundleProgramsExecutable(const std::string& appDir) {
  const File contents(appDir);
  for (const char* relative :
       {"MacOS/launcher", "MacOS/JavaApplicationStub",
        "Tessaline Updater/Contents/MacOS/nativeUpdater",
        "Frameworks/launcher Helper.app/Contents/MacOS/launcher Helper"}) {
    File program(contents, relative);
    if (program.exist())
      program.setExecutableFlag();
  }
}

// The suffix has to match the patterns clearTmpFiles() searches for; a different one would leave
// interrupted installs unnoticed.
File stagingFolderFor(const File& installed) {
  return File(installed.getPath() + "_tmp");
}

bool isInstallLeftover(const std::string& name) {
  return name.find("_tmp") != std::string::npos;
}

// The path is resolved because stagingFolderFor() appends to it: an unresolved path ending in ".."
// would become ".._tmp" instead of a sibling of the bundle.
File bundleFolder(const Settings& settings) {
  return File(File(settings.appDir + "/..").getAbsolutePath());
}

File PlatformCommon::getJavaDir(bool x64, const std::string& base) {
  return File(base + "/runtime/jre-" + (x64 ? "x64" : "x32"));
}

std::string PlatformCommon::getLatestJava(bool x64, const std::string&) {
  // Always below the working directory, whatever base was asked for.
  File folder = getJavaDir(x64, ".");
  std::vector<File> found;
  folder.findFiles(File::DirectoriesOnly, FindFilesPatterns::mAllFiles, false,
                   found);
  // The first runtime the listing names: no sorting, no comparison of
  // versions. What an install or a removal left is no runtime: it may be
  // partial, and the next start deletes it.
  for (const File& runtime : found) {
    std::string name = lastPathPart(runtime.getPath());
    if (!isInstallLeftover(name))
      return name;
  }
  return "";
}

void PlatformCommon::clearTmpFiles(Settings& settings) {
  File folder = getJavaDir(settings.is64, ".");
  // Installs that a crash interrupted come first: their journals say what to
  // put back before the leftovers below are removed.
  std::vector<File> journals;
  folder.findFiles(File::FilesOnly, kRuntimeJournals, false, journals);
  for (const File& journal : journals) {
    const std::string& path = journal.getPath();
    // Cuts the 8 characters of ".journal", the minus one leaving out the terminating zero:
    // "jre1_tmp.journal" leads to the staging folder "jre1_tmp".
    StagedReplacement::finishInterrupted(
        File(path.substr(0, path.size() - (sizeof(kJournalSuffix) - 1))), *log);
  }
  // The jar and the bundle each have one fixed staging place, so no search is needed and the call
  // is made on every run.
  StagedReplacement::finishInterrupted(
      stagingFolderFor(File(settings.launcherDir, settings.jarName)), *log);
  StagedReplacement::finishInterrupted(stagingFolderFor(bundleFolder(settings)),
                                       *log);

  std::vector<File> folders;
  // Folders and files are collected in separate passes with different patterns: folders must end
  // in "_tmp", while for files it is enough to contain "tmp".
  folder.findFiles(File::DirectoriesOnly,
                   FindFilesPatterns::mFilesSuffixedWith_tmp, false, folders);
  for (const File& leftover : folders)
    leftover.remove();
  std::vector<File> files;
  folder.findFiles(File::FilesOnly, FindFilesPatterns::mFilesContainingTmp,
                   false, files);
  for (const File& leftover : files)
    leftover.remove();

  // The settings were worked out before; a staging folder may have passed for
  // the installed runtime, and a jar may have been put back.
  settings.javaVersion = getLatestJava(settings.is64, "");
  // Hashed after the staged jar was dealt with, so that the value describes the jar now in place.
  settings.jarHash = File(settings.launcherDir, settings.jarName).getSHA1();
}

void PlatformCommon::clearOldJREs(const std::string& keepVersion,
                                  Settings& settings) {
  File folder = getJavaDir(settings.is64, ".");
  std::vector<File> runtimes;
  folder.findFiles(File::DirectoriesOnly, FindFilesPatterns::mAllFiles, false,
                   runtimes);
  for (const File& runtime : runtimes) {
    std::string name = lastPathPart(runtime.getPath());
    if (name != keepVersion) {
      *log << name << " does not match " << keepVersion << std::endl;
      // Never left half removed under its own name, where a start after a
      // crash would take it for a runtime.
      StagedReplacement::removeAside(runtime, *log);
    }
  }
}

void PlatformCommon::printProxyInformation() {
  // The three checks are independent, so several lines may appear. They say that a setting is in
  // use and leave its value out of the log.
  const ProxyInformation& proxy = ProxyInformation::instance;
  if (!proxy.proxyAutoConfigURL.empty())
    *log << "Auto configured proxy is used" << std::endl;
  if (!proxy.manualProxy.empty())
    *log << "Specified proxy is used" << std::endl;
  if (!proxy.proxyBypassList.empty())
    *log << "A Proxy bypass list is used " << std::endl;
}

bool PlatformCommon::unpackLZMA(const std::string& source,
                                const std::string& target) {
  return LzmaUnpacker::unpackFile(File(source), File(target), *log);
}

bool PlatformCommon::unpackZip(const std::string& source,
                               const std::string& target) {
  return ZipUnpacker::unpackFile(File(source), File(target), this, *log);
}

bool PlatformCommon::unpackUpdater(const File&, Settings&, Window&) {
  return true;
}
