// Server base URLs. Each is compiled in (a CMake cache variable of the same
// name) and may be overridden at run time by an environment variable, so that
// tests, demos and mirrors can point the launcher at another host:
//
//   TESSALINE_VERSIONS_URL   client jars (TLS) and asset index documents
//   TESSALINE_LIBRARIES_URL  game libraries (TLS)
//   TESSALINE_ASSETS_URL     asset objects (served without TLS)
//   TESSALINE_ANALYTICS_URL  analytics event batches (TLS)
//
// The environment is read at every call; an unset or empty variable means the
// compiled-in default. Callers append their own paths, so each getter returns
// its URL in one fixed form whatever the variable holds.

#ifndef LAUNCHER_SRC_SHARED_LAUNCHERSETTINGS_H_
#define LAUNCHER_SRC_SHARED_LAUNCHERSETTINGS_H_

#include <string>

namespace LauncherSettings {

// Without a trailing "/": callers append "/Tessaline.Download/...".
std::string GetVersionsServerURL();
// The versions server in its form without TLS (an "https://" scheme becomes
// "http://"), for asset index documents.
std::string GetVersionsServerURLWithoutTLS();
// Ending with "/": callers append a relative library path.
std::string GetLibrariesServerURL();
// Ending with "/": callers append an object's "hh/hash" path.
std::string GetAssetsServerURL();
// Without a trailing "/": callers append "/tenants/...".
std::string GetAnalyticsServerURL();

}  // namespace LauncherSettings

#endif  // LAUNCHER_SRC_SHARED_LAUNCHERSETTINGS_H_
