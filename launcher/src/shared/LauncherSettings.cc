/*
 * Takes each setting from the environment or its compiled-in default through Read, then has
 * URLText give the URLs the ending their callers build on. Domains are returned just as read. No
 * value is kept between calls, so the getters share no state of their own.
 */
#include "shared/LauncherSettings.h"

#include <strings.h>
#include <cstdlib>
#include <utility>

#include "shared/URLText.h"

#ifndef TESSALINE_VERSIONS_URL_DEFAULT
#error "TESSALINE_VERSIONS_URL_DEFAULT comes from cmake/Settings.cmake"
#endif

namespace {

// The variable's value when set and not empty, else the compiled-in default.
std::string Read(const char* variable, const char* fallback) {
  // The pointer belongs to the environment, so the value is copied before returning.
  const char* value = std::getenv(variable);
  return value && *value ? std::string(value) : std::string(fallback);
}

std::string WithOneTrailingSlash(std::string url) {
  return URLText::WithTrailingSlash(
      URLText::WithoutTrailingSlashes(std::move(url)));
}

}  // namespace

namespace LauncherSettings {

std::string GetVersionsServerURL() {
  return URLText::WithoutTrailingSlashes(
      Read("TESSALINE_VERSIONS_URL", TESSALINE_VERSIONS_URL_DEFAULT));
}

std::string GetVersionsServerURLWithoutTLS() {
  static const char kSecure[] = "https://";
  // sizeof counts the terminating zero, so 1 is taken off, leaving 8.
  const size_t length = sizeof(kSecure) - 1;
  std::string url = GetVersionsServerURL();
  if (url.size() >= length && strncasecmp(url.c_str(), kSecure, length) == 0)
    url.replace(0, length, "http://");
  return url;
}

std::string GetLibrariesServerURL() {
  return WithOneTrailingSlash(
      Read("TESSALINE_LIBRARIES_URL", TESSALINE_LIBRARIES_URL_DEFAULT));
}

std::string GetAssetsServerURL() {
  return WithOneTrailingSlash(
      Read("TESSALINE_ASSETS_URL", TESSALINE_ASSETS_URL_DEFAULT));
}

std::string GetAnalyticsServerURL() {
  return URLText::WithoutTrailingSlashes(
      Read("TESSALINE_ANALYTICS_URL", TESSALINE_ANALYTICS_URL_DEFAULT));
}

std::string GetSessionServerURL() {
  return URLText::WithoutTrailingSlashes(
      Read("TESSALINE_SESSION_URL", TESSALINE_SESSION_URL_DEFAULT));
}

std::string GetAuthServerURL() {
  return URLText::WithoutTrailingSlashes(
      Read("TESSALINE_AUTH_URL", TESSALINE_AUTH_URL_DEFAULT));
}

std::string GetApiServerURL() {
  return URLText::WithoutTrailingSlashes(
      Read("TESSALINE_API_URL", TESSALINE_API_URL_DEFAULT));
}

std::string GetMetaServerURL() {
  return URLText::WithoutTrailingSlashes(
      Read("TESSALINE_META_URL", TESSALINE_META_URL_DEFAULT));
}

std::string GetMakerWebDomain() {
  return Read("TESSALINE_MAKER_DOMAIN", TESSALINE_MAKER_DOMAIN_DEFAULT);
}

std::string GetGameWebDomain() {
  return Read("TESSALINE_GAME_DOMAIN", TESSALINE_GAME_DOMAIN_DEFAULT);
}

std::string GetAnalyticsDomain() {
  return Read("TESSALINE_ANALYTICS_DOMAIN", TESSALINE_ANALYTICS_DOMAIN_DEFAULT);
}

}  // namespace LauncherSettings
