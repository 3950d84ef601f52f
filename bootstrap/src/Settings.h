// Everything the bootstrap works out about itself at start: version, where its
// executable and application folder are, the hashes of its own files, the
// installed Java runtime, the configuration URL, its working folders and the
// texts of its messages. Built once on the main thread, then only read.

#ifndef BOOTSTRAP_SRC_SETTINGS_H_
#define BOOTSTRAP_SRC_SETTINGS_H_

#include <string>
#include <vector>

#include "File.h"

class Platform;

class Settings {
 public:
  // Reads the options, changes the working directory to the application
  // folder, creates the start and temporary folders and hashes the
  // executable. Appends "--nativeLauncherVersion" and the version to
  // `arguments` and may rewrite the value of "--workDir" in it; `arguments`
  // must outlive the settings. Only the elements the list held before the
  // append are scanned for options, so the appended ones never become an
  // option's value.
  Settings(Platform* platform, std::vector<std::string>& arguments);

  // The start folder's path, or "" after setting `error` when "--workDir"
  // names a regular file or a folder that cannot be created.
  std::string getStartDirPath(std::string& error,
                              const std::vector<std::string>& arguments,
                              Platform* platform);
  std::string getLaucherPath(std::string& appDir,
                             std::string startDir,
                             Platform* platform);
  std::string getStringFromGame(const std::string& text);
  // Every occurrence of `search` replaced; inserted text is not searched
  // again. An empty `search` returns `subject` unchanged.
  std::string replaceString(std::string subject,
                            const std::string& search,
                            const std::string& replacement);
  // The argument list from its first element beginning with "--" on.
  std::vector<std::string> getJavaArguments() const;
  // True when the start folder is usable; otherwise shows the error and
  // returns false once it is closed.
  bool checkValidStartDirectory(Platform* platform);

  std::string version;
  std::string appDir;
  File executable;
  std::string appHash;
  std::string libraryHash;
  std::string jarHash;
  std::string javaVersion;
  File updater;
  std::string jarName;
  std::string configUrl;
  // Limits on the configuration document: the time all tries together may
  // take, and its size.
  unsigned configDeadlineMs;
  unsigned long long configMaxBytes;
  std::string mainClass;
  File launcherDir;
  File tmpDir;
  File startDir;
  File lockDir;
  bool is64;
  std::string downloadGameMessage;
  std::string downloadNativeLauncherMessage;
  std::string downloadGameLauncherMessage;
  std::string downloadRuntimeMessage;
  std::string updateNativeLauncherMessage;
  std::string updateGameLauncherMessage;
  std::string updateRuntimeMessage;
  std::string startRuntimeMessage;
  std::string runFromDiskImageMessage;
  std::string startDirError;
  std::string launcherTitleMessage;
  std::vector<std::string>* arguments;
};

#endif  // BOOTSTRAP_SRC_SETTINGS_H_
