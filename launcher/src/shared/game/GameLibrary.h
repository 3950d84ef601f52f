// One Java library of a game version, read from one element of the
// "libraries" list that the page sends with "add_game_instance".

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMELIBRARY_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMELIBRARY_H_

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_values.h"
#include "shared/game/LaunchError.h"

// A validated, immutable library description: where its jar lies below the
// libraries folder, where it comes from, what it should look like, and
// whether it is a native library unpacked before start. Copies travel to the
// client starter's worker threads and are read there without locks.
class GameLibrary {
 public:
  GameLibrary(boost::filesystem::path path,
              bool extract,
              std::vector<std::string> exclude,
              boost::optional<unsigned long long> size,
              boost::optional<std::string> sha1,
              boost::optional<std::string> url);

  // Reads one library dictionary (never null). Returns the library and leaves
  // `error` untouched; or returns nothing and assigns a CORRUPT_VERSION error
  // whose details name the offending key; or, for a name that gives no valid
  // path, returns nothing, leaves `error` untouched and logs "Invalid library
  // <name>" at ERROR. Names and classifiers that would put ":" or a control
  // character into the jar's path are CORRUPT_VERSION errors.
  static boost::optional<GameLibrary> Create(
      CefRefPtr<CefDictionaryValue> library,
      boost::optional<LaunchError>& error);

  // "group:artifact:version" (group dots become folders; the version is all
  // text after the second colon) and an optional classifier give
  // "group/artifact/version/artifact-version[-classifier].jar". Returns ""
  // and logs at ERROR for a name with fewer than two colons, or whose path
  // would begin with "/" or hold a ".." component.
  static std::string CreatePathFromCoordinates(std::string name,
                                               std::string classifier);

  // `url` when present (even empty), else the libraries server's base URL
  // followed by `path`.
  std::string GetURL() const;
  boost::optional<std::string> GetExpectedSHA1() const;
  boost::optional<unsigned long long> GetSize() const;

  // Whether the archive entry `name` is unpacked: only for native libraries,
  // and only when it begins with none of the `exclude` prefixes.
  bool ShouldExtractFile(std::string name) const;

  boost::filesystem::path path;
  bool extract;
  std::vector<std::string> exclude;
  // Widened with sign from a 32-bit value: a negative size is near 2^64.
  boost::optional<unsigned long long> size;
  // Present only for a usable hash, in lower case (see VersionText).
  boost::optional<std::string> sha1;
  boost::optional<std::string> url;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMELIBRARY_H_
