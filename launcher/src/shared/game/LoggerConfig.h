// The game's logging configuration for one side, read from the version's
// "logging" dictionary: the file the game's logging framework reads, where it
// comes from, and the Java argument that points the game at it.

#ifndef LAUNCHER_SRC_SHARED_GAME_LOGGERCONFIG_H_
#define LAUNCHER_SRC_SHARED_GAME_LOGGERCONFIG_H_

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_values.h"
#include "shared/game/LaunchError.h"

// Immutable after creation; read on the instance's threads without a lock.
class LoggerConfig {
 public:
  LoggerConfig(std::string id,
               boost::filesystem::path path,
               boost::optional<unsigned long long> size,
               std::string url,
               boost::optional<std::string> sha1,
               std::string argument);

  // Reads the configuration of `side` from `logging` (may be null). Three
  // outcomes, told apart by the caller's empty `error`: a configuration; null
  // with `error` still empty (no logging dictionary, no such side, or a type
  // other than "log4j2-xml", which is logged at INFO); null with `error` set
  // to CORRUPT_VERSION naming the malformed key and its expected type.
  static std::shared_ptr<LoggerConfig> Create(
      CefRefPtr<CefDictionaryValue> logging,
      const std::string& side,
      boost::optional<LaunchError>& error);

  // `argument` with every "${path}" replaced by `folder` joined with `path`.
  std::string GetArgument(const boost::filesystem::path& folder) const;

  const std::string id;
  // Relative to the logging-configuration folder; always equal to `id`.
  const boost::filesystem::path path;
  const boost::optional<unsigned long long> size;
  const std::string url;
  // Present only for a usable hash, in lower case (see VersionText).
  const boost::optional<std::string> sha1;
  const std::string argument;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_LOGGERCONFIG_H_
