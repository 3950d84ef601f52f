#include "BuildSettings.h"

#include <stdlib.h>

namespace build_settings {

std::string versionName() {
  return TESSALINE_VERSION_NAME;
}

std::string commit() {
  return TESSALINE_BUILD_COMMIT;
}

std::string buildTime() {
  return TESSALINE_BUILD_TIME;
}

std::string metaServerBaseUrl() {
  const char* value = getenv("TESSALINE_META_URL");
  if (value && *value)
    return value;
  return TESSALINE_META_URL_DEFAULT;
}

}  // namespace build_settings
