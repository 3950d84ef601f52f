#include "JsonParser.h"

#include <json/reader.h>
#include <string.h>

#include <exception>

#include "LauncherConfiguration.h"
#include "Platform.h"
#include "Settings.h"

namespace {

const Json::Value& nullValue() {
  static const Json::Value value;
  return value;
}

// The member `key` of `section` when `section` is an object and has it;
// null otherwise. A member that is present but is not an object is handed
// back as it is; the readers read nothing from it.
const Json::Value& member(const Json::Value& section, const char* key) {
  if (!section.isObject())
    return nullValue();
  const Json::Value* found = section.find(key, key + strlen(key));
  return found ? *found : nullValue();
}

std::string readText(const Json::Value& section,
                     const char* key,
                     const std::string& defaultValue) {
  if (!section.isObject())
    return defaultValue;
  const Json::Value* found = section.find(key, key + strlen(key));
  if (!found)
    return defaultValue;
  if (found->isString() || found->isBool() || found->isNull())
    return found->asString();
  return defaultValue;
}

}  // namespace

bool JsonParser::parseLauncherConfiguration(
    const std::string& text,
    LauncherConfiguration& configuration,
    Settings& settings,
    const Platform& platform) {
  if (text.empty())
    return false;
  Json::Value root;
  try {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::Reader reader;
#pragma GCC diagnostic pop
    if (!reader.parse(text, root, true))
      return false;
  } catch (const std::exception&) {
    // Nesting deeper than the reader's limit.
    return false;
  }
  readJavaLauncherConfiguration(root, configuration);
  readPlatformConfiguration(root, platform, configuration, settings);
  return true;
}

void JsonParser::readJavaLauncherConfiguration(
    Json::Value root,
    LauncherConfiguration& configuration) {
  const Json::Value& java = member(root, "java");
  configuration.jarSha1 = readText(java, "sha1", "");
  const Json::Value& lzma = member(java, "lzma");
  configuration.jarLzmaSha1 = readText(lzma, "sha1", "");
  configuration.jarLzmaUrl = readText(lzma, "url", "");
}

void JsonParser::readPlatformConfiguration(Json::Value root,
                                           const Platform& platform,
                                           LauncherConfiguration& configuration,
                                           Settings& settings) {
  const Json::Value& section = member(root, platform.getPlatformName().c_str());
  // A section that is not an object counts as absent, as null does.
  if (!section.isObject())
    return;
  configuration.appHash = readText(section, "apphash", "");
  configuration.appLink = readText(section, "applink", "");
  configuration.downloadHash =
      readText(section, "downloadhash", configuration.appHash);
  const Json::Value& architecture =
      member(section, settings.is64 ? "64" : "32");
  const Json::Value& runtime = member(architecture, "jre");
  configuration.javaVersion = readText(runtime, "version", "");
  configuration.javaUrl = readText(runtime, "url", "");
  configuration.javaSha1 = readText(runtime, "sha1", "");
}
