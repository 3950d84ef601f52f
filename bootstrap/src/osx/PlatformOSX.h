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
  // Replaces the bundle's contents with those of `archive`; the working
  // directory must be the application folder. The archive is first unpacked
  // into a staging folder beside the bundle: when that fails, nothing of the
  // installed launcher is removed.
  void unpackUpdater(const File& archive,
                     Settings& settings,
                     Window& window) override;
};

#endif  // BOOTSTRAP_SRC_OSX_PLATFORMOSX_H_
