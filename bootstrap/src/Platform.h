// The bootstrap's one seam to the operating system for everything that is not
// a plain file operation. Portable code sees only this interface; main()
// creates exactly one platform object and passes it everywhere.
//
// The operations that unpack archives and install a new native launcher
// (unpackLZMA, unpackZip, unpackUpdater) belong to the task framework and
// join this interface, after printProxyInformation(), together with it.

#ifndef BOOTSTRAP_SRC_PLATFORM_H_
#define BOOTSTRAP_SRC_PLATFORM_H_

#include <string>
#include <vector>

#include "File.h"

class Settings;

class Platform {
 public:
  virtual ~Platform() = default;

  // The key of this platform's section in the configuration document.
  virtual std::string getPlatformName() const = 0;
  virtual std::string getAppDataFolder() = 0;
  virtual std::string getApplicationExecutableName(
      const std::vector<std::string>& args) = 0;
  virtual std::string getApplicationDir(
      const std::vector<std::string>& args) = 0;
  virtual bool is64Compatible() = 0;
  // base + "/runtime/jre-" + "x64" or "x32".
  virtual File getJavaDir(bool x64, const std::string& base) = 0;
  // The folder name of the installed runtime, or "" when there is none.
  virtual std::string getLatestJava(bool x64, const std::string& base) = 0;
  // Modal; returns when the user has closed the message.
  virtual void showMessageBox(std::string message, Settings& settings) = 0;
  virtual void clearTmpFiles(Settings& settings) = 0;
  // Makes `dir` the working directory; a failure is ignored.
  virtual void setRunDir(const std::string& dir) = 0;
  virtual void clearOldJREs(const std::string& keepVersion,
                            Settings& settings) = 0;
  virtual std::string getOSFriendlyName() = 0;
  virtual void printProxyInformation() = 0;
  // Relative to a runtime folder.
  virtual std::string getJavaExecutablePath() = 0;
  virtual bool shouldUseJar() = 0;
  virtual bool isWindows() = 0;
  virtual bool isOSX() = 0;
};

#endif  // BOOTSTRAP_SRC_PLATFORM_H_
