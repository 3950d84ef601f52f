// Copies the values the bootstrap knows from the configuration document into
// a LauncherConfiguration. Every value is read as text: a string gives its
// text, true and false "true" and "false", null the empty text; a key that is
// absent takes its default. A member that should hold a section but holds
// something other than an object or null, and a value that is a number, an
// array or an object, count as absent.

#ifndef BOOTSTRAP_SRC_JSONPARSER_H_
#define BOOTSTRAP_SRC_JSONPARSER_H_

#include <string>

#include <json/value.h>

class LauncherConfiguration;
class Platform;
class Settings;

class JsonParser {
 public:
  // False, changing nothing, when `text` is empty or not JSON (comments are
  // allowed; the root may be any value).
  static bool parseLauncherConfiguration(const std::string& text,
                                         LauncherConfiguration& configuration,
                                         Settings& settings,
                                         const Platform& platform);
  // The three fields of the "java" section.
  static void readJavaLauncherConfiguration(
      Json::Value root,
      LauncherConfiguration& configuration);
  // The six fields of the platform's section; an absent or null section
  // leaves them as they are.
  static void readPlatformConfiguration(Json::Value root,
                                        const Platform& platform,
                                        LauncherConfiguration& configuration,
                                        Settings& settings);
};

#endif  // BOOTSTRAP_SRC_JSONPARSER_H_
