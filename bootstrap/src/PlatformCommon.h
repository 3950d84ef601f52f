// The platform operations whose logic is the same everywhere.

#ifndef BOOTSTRAP_SRC_PLATFORMCOMMON_H_
#define BOOTSTRAP_SRC_PLATFORMCOMMON_H_

#include <memory>

#include "Platform.h"

class LogFile;

// Makes the regular files directly in the runtime's "bin" folder, and its
// "lib/jspawnhelper" when there is one, executable; returns the "bin" folder.
File makeRuntimeExecutable(const File& runtimeFolder);

// The installed runtime of `settings.javaVersion` below the working
// directory, and the Java program in it.
File installedRuntime(Platform& platform, const Settings& settings);
File runtimeJava(Platform& platform, const Settings& settings);

// Makes the bundle's own programs below `appDir` (the "Contents" folder)
// executable; those that are missing are passed over.
void makeBundleProgramsExecutable(const std::string& appDir);

// Where an install stages the new version of `installed` before it takes
// its place (StagedReplacement): beside it, its path followed by "_tmp".
File stagingFolderFor(const File& installed);

// Whether a name in the runtime folder is what an install or a removal uses
// or leaves behind (a staging, its kept items, a runtime being removed): every
// such name contains "_tmp". No installed runtime is named so, and the
// configuration may not name one so.
bool isInstallLeftover(const std::string& name);

// The application bundle: the folder above the application folder, the
// target of a native-launcher install.
File bundleFolder(const Settings& settings);

class PlatformCommon : public Platform,
                       public std::enable_shared_from_this<Platform> {
 public:
  // `log` must outlive the platform object.
  explicit PlatformCommon(LogFile& log) : log(&log) {}

  File getJavaDir(bool x64, const std::string& base) override;
  std::string getLatestJava(bool x64, const std::string& base) override;
  void clearTmpFiles(Settings& settings) override;
  void clearOldJREs(const std::string& keepVersion,
                    Settings& settings) override;
  void printProxyInformation() override;
  bool unpackLZMA(const std::string& source,
                  const std::string& target) override;
  bool unpackZip(const std::string& source, const std::string& target) override;
  // Nothing to install on a platform without a native updater archive:
  // answers true.
  bool unpackUpdater(const File& archive,
                     Settings& settings,
                     Window& window) override;

 protected:
  LogFile* log;
};

#endif  // BOOTSTRAP_SRC_PLATFORMCOMMON_H_
