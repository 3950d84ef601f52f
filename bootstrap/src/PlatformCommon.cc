#include "PlatformCommon.h"

#include "LogFile.h"
#include "LzmaUnpacker.h"
#include "ProxyInformation.h"
#include "Settings.h"
#include "ZipUnpacker.h"

namespace {

std::string lastPathPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void makeRuntimeExecutable(const File& runtimeFolder, LogFile& log) {
  File bin(runtimeFolder, "bin");
  std::vector<File> programs;
  bin.findFiles(File::FilesOnly, FindFilesPatterns::mAllFiles, false, programs);
  log << "Java bin dir: " << bin.getPath() << std::endl;
  for (File& program : programs)
    program.setExecutableFlag();
  File spawnHelper(runtimeFolder, "lib/jspawnhelper");
  if (spawnHelper.exist())
    spawnHelper.setExecutableFlag();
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
  // The first the listing names: no sorting, no comparison of versions.
  if (found.empty() || found.front().getPath().empty())
    return "";
  return lastPathPart(found.front().getPath());
}

void PlatformCommon::clearTmpFiles(Settings& settings) {
  File folder = getJavaDir(settings.is64, ".");
  std::vector<File> folders;
  folder.findFiles(File::DirectoriesOnly,
                   FindFilesPatterns::mFilesSuffixedWith_tmp, false, folders);
  for (const File& leftover : folders)
    leftover.remove();
  std::vector<File> files;
  folder.findFiles(File::FilesOnly, FindFilesPatterns::mFilesContainingTmp,
                   false, files);
  for (const File& leftover : files)
    leftover.remove();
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
      runtime.remove();
    }
  }
}

void PlatformCommon::printProxyInformation() {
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

void PlatformCommon::unpackUpdater(const File&, Settings&, Window&) {}
