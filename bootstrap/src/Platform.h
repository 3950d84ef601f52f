// The bootstrap's one seam to the operating system for everything that is not
// a plain file operation. Portable code sees only this interface; main()
// creates exactly one platform object and passes it everywhere.
//
// unpackLZMA, unpackZip and unpackUpdater serve only the task framework's
// install path, which the macOS entry does not run.

#ifndef BOOTSTRAP_SRC_PLATFORM_H_
#define BOOTSTRAP_SRC_PLATFORM_H_

#include <string>
#include <vector>

#include "File.h"

class Settings;
class Window;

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
  // Also finishes what a crash left of an install, and then brings the
  // settings' runtime version and jar hash up to date.
  virtual void clearTmpFiles(Settings& settings) = 0;
  // Makes `dir` the working directory; a failure is ignored.
  virtual void setRunDir(const std::string& dir) = 0;
  virtual void clearOldJREs(const std::string& keepVersion,
                            Settings& settings) = 0;
  virtual std::string getOSFriendlyName() = 0;
  virtual void printProxyInformation() = 0;
  // Decode `source` into the file `target`. True only when the whole
  // archive was unpacked; a false answer means the output must not be used.
  virtual bool unpackLZMA(const std::string& source,
                          const std::string& target) = 0;
  // Extracts the zip archive `source` below the folder `target`; entries
  // never leave it. True only when every entry was extracted.
  virtual bool unpackZip(const std::string& source,
                         const std::string& target) = 0;
  // Installs a new native launcher from the downloaded zip `archive`,
  // showing its progress on `window`. False when it could not be installed;
  // the installed launcher is then as it was.
  virtual bool unpackUpdater(const File& archive,
                             Settings& settings,
                             Window& window) = 0;
  // Relative to a runtime folder.
  virtual std::string getJavaExecutablePath() = 0;
  virtual bool shouldUseJar() = 0;
  virtual bool isWindows() = 0;
  virtual bool isOSX() = 0;
};

#endif  // BOOTSTRAP_SRC_PLATFORM_H_
