// Values fixed when the bootstrap is built (see bootstrap/CMakeLists.txt).

#ifndef BOOTSTRAP_SRC_BUILDSETTINGS_H_
#define BOOTSTRAP_SRC_BUILDSETTINGS_H_

#include <string>

namespace build_settings {

// The version name: a decimal build number followed by "-dev".
std::string versionName();
// The source commit: 40 lower-case hexadecimal digits.
std::string commit();
// The build time, UTC, as "YYYY-MM-DDTHH:MMZ".
std::string buildTime();
// The metadata server's base URL (scheme, host, optional port): the
// environment variable TESSALINE_META_URL when it is set and non-empty, else
// the compiled-in default.
std::string metaServerBaseUrl();

}  // namespace build_settings

#endif  // BOOTSTRAP_SRC_BUILDSETTINGS_H_
