// Server base URLs and the domains the pages may reach. Each is compiled in
// (a CMake cache variable of the same name) and may be overridden at run time
// by an environment variable, so that tests, demos and mirrors can point the
// launcher at another host:
//
//   TESSALINE_VERSIONS_URL   client jars (TLS) and asset index documents
//   TESSALINE_LIBRARIES_URL  game libraries (TLS)
//   TESSALINE_ASSETS_URL     asset objects (served without TLS)
//   TESSALINE_ANALYTICS_URL  analytics event batches (TLS)
//   TESSALINE_SESSION_URL, TESSALINE_AUTH_URL, TESSALINE_API_URL,
//   TESSALINE_META_URL       the servers the page talks to itself; the page
//                            learns them from the system information
//   TESSALINE_MAKER_DOMAIN, TESSALINE_GAME_DOMAIN, TESSALINE_ANALYTICS_DOMAIN
//                            the targets of the pages' cross-origin rules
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

// The page's servers, each without a trailing "/". The metadata server is the
// one the bootstrap reads its configuration document from.
std::string GetSessionServerURL();
std::string GetAuthServerURL();
std::string GetApiServerURL();
std::string GetMetaServerURL();

// Registrable domains (a host name without scheme, port or path) that the
// launcher's pages may reach across origins, subdomains included: the
// maker's (session, authentication, API and metadata servers), the game's
// (library and asset downloads) and the analytics service's.
std::string GetMakerWebDomain();
std::string GetGameWebDomain();
std::string GetAnalyticsDomain();

}  // namespace LauncherSettings

#endif  // LAUNCHER_SRC_SHARED_LAUNCHERSETTINGS_H_
