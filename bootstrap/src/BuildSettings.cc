/*
 * Answers questions about this build from compile-time macros and two functions defined elsewhere;
 * the server address alone can be changed at run time, through the environment.
 */
#include "BuildSettings.h"

#include <stdlib.h>

// Written when the bootstrap is built (cmake/BuildStamp.cmake).
const char* BootstrapBuildCommit();
const char* BootstrapBuildTime();

namespace build_settings {

std::string versionName() {
  return TESSALINE_VERSION_NAME;
}

std::string commit() {
  return BootstrapBuildCommit();
}

std::string buildTime() {
  return BootstrapBuildTime();
}

std::string metaServerBaseUrl() {
  const char* value = getenv("TESSALINE_META_URL");
  if (value && *value)
    return value;
  return TESSALINE_META_URL_DEFAULT;
}

}  // namespace build_settings
