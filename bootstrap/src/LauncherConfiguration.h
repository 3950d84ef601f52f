// The configuration document: what the metadata server says is current.
// Fetched and read once, when constructed; the decisions then compare it with
// what the settings found installed, and each writes its reasoning to the log.

#ifndef BOOTSTRAP_SRC_LAUNCHERCONFIGURATION_H_
#define BOOTSTRAP_SRC_LAUNCHERCONFIGURATION_H_

#include <string>

class LogFile;
class Platform;
class Settings;

class LauncherConfiguration {
 public:
  // Fetches settings.configUrl (three tries when no runtime is installed,
  // else one). Only a 2xx answer counts; a URL that is neither https nor
  // http on a loopback host is not fetched at all, no redirect may lead from
  // https to http or send a plain http request off this machine, and the
  // fetch must end within settings.configDeadlineMs and bring at most
  // settings.configMaxBytes. `platform`, `settings` and `log` must outlive
  // the configuration.
  LauncherConfiguration(Platform* platform, Settings& settings, LogFile& log);

  // The executable's hash differs from "apphash". Hashes compare without
  // regard to case.
  bool shouldUpdateNativeLauncher();
  // The configured runtime differs from the installed one; never on this
  // platform.
  bool shouldUpdateJavaRuntime();
  // The launcher jar or library must be installed or replaced.
  bool shouldUpdateJavaLauncher();
  // What is installed suffices to start without a configuration.
  bool canRunWithoutConfig();
  // For a loaded configuration: the native launcher or the runtime is due.
  bool needsUpdate();

  // Whether `url` may name the configuration document: https, or http whose
  // host is a loopback address or "localhost".
  static bool isAcceptableConfigUrl(const std::string& url);

  bool loaded;
  std::string appHash;
  std::string appLink;
  std::string downloadHash;
  std::string javaVersion;
  std::string javaUrl;
  std::string javaSha1;
  std::string jarLzmaUrl;
  std::string jarLzmaSha1;
  std::string jarSha1;
  LogFile* log;
  Settings* settings;
  Platform* platform;
};

#endif  // BOOTSTRAP_SRC_LAUNCHERCONFIGURATION_H_
