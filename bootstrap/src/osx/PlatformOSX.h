// The platform layer of this desktop.

#ifndef BOOTSTRAP_SRC_OSX_PLATFORMOSX_H_
#define BOOTSTRAP_SRC_OSX_PLATFORMOSX_H_

#include <string>
#include <vector>

#include "PlatformCommon.h"

// The per-user application-data folder of the bootstrap, ".../tessaline";
// neither checked nor created.
std::string getOSXAppFolder();

class PlatformOSX : public PlatformCommon {
 public:
  explicit PlatformOSX(LogFile& log) : PlatformCommon(log) {}

  std::string getPlatformName() const override;
  std::string getAppDataFolder() override;
  // "--nativeExecutable" and its value when given, else the running
  // executable resolved, or "This is an invalid path!".
  std::string getApplicationExecutableName(
      const std::vector<std::string>& args) override;
  // "--nativeStartupPath" and its value when given, else the main bundle's
  // path followed by "/Contents".
  std::string getApplicationDir(const std::vector<std::string>& args) override;
  bool is64Compatible() override;
  void showMessageBox(std::string message, Settings& settings) override;
  void setRunDir(const std::string& dir) override;
  std::string getOSFriendlyName() override;
  std::string getJavaExecutablePath() override;
  bool shouldUseJar() override;
  bool isWindows() override;
  bool isOSX() override;
  // Lays the contents of `archive` over the bundle (removing its runtime,
  // game, launcher jar and "Updater.app" first); the working directory must
  // be the application folder. The archive is unpacked in full into a
  // staging folder beside the bundle and then moved into place by
  // StagedReplacement, so a running program is replaced safely and a failure
  // or a crash leaves the installed launcher whole. Then the runtime that is
  // installed afterwards becomes the settings' javaVersion and its programs,
  // and the bundle's (its own "MacOS/bootstrap" and its updater's among
  // them), are made executable. The archive is removed.
  bool unpackUpdater(const File& archive,
                     Settings& settings,
                     Window& window) override;

 private:
  // Makes the runtimes' and the bundle's programs in the unpacked archive
  // executable before they move into place, so that what is in place is
  // ready to run even when a crash follows right after a move.
  void makeStagedProgramsExecutable(const File& staging,
                                    const Settings& settings);
};

#endif  // BOOTSTRAP_SRC_OSX_PLATFORMOSX_H_
