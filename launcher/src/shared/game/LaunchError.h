// Launch errors: the value that describes why preparing or starting a game
// instance failed, and the fixed list of error ids the page understands.

#ifndef LAUNCHER_SRC_SHARED_GAME_LAUNCHERROR_H_
#define LAUNCHER_SRC_SHARED_GAME_LAUNCHERROR_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include "include/cef_values.h"

// The error ids, each holding its own name in lower case. The page receives
// them as they stand under the key "error".
namespace LaunchErrors {
extern const std::string CANT_READ_ASSET_INDEX;
extern const std::string CORRUPT_ASSET_INDEX;
extern const std::string CANT_CREATE_DIRECTORY;
extern const std::string FAILED_TO_INSTALL_VERSION;
extern const std::string FAILED_TO_MOVE_DOWNLOAD;
extern const std::string CANT_EXTRACT_NATIVES;
extern const std::string INVALID_LIBRARY_ZIP;
extern const std::string CANT_COPY_FILE;
extern const std::string GAME_MISSING;
extern const std::string JAVA_MISSING;
extern const std::string CANT_MONITOR_GAME_OUTPUT;
extern const std::string CANT_RUN_JAVA;
extern const std::string CANT_MONITOR_GAME;
extern const std::string FAILED_TO_DOWNLOAD;
extern const std::string FAILED_TO_START_DOWNLOAD;
extern const std::string CANT_DELETE_CORRUPT_FILE;
extern const std::string CANT_ACCESS_FILE;
extern const std::string INTERNAL_ERROR;
extern const std::string CANT_CREATE_TEMP_DIR;
extern const std::string CORRUPT_VERSION;
}  // namespace LaunchErrors

// A failure of game preparation or start: an id from LaunchErrors and what it
// concerns. A plain value, copied freely between threads. Built in one
// expression: LaunchError(id).WithFile(p).WithError(ec).
class LaunchError {
 public:
  explicit LaunchError(std::string id);

  LaunchError& WithFile(boost::filesystem::path file);
  LaunchError& WithError(boost::system::error_code errorCode);
  LaunchError& WithURL(std::string url);
  LaunchError& WithDetails(std::string details);
  LaunchError& WithDisplayName(std::string displayName);

  // The dictionary the page receives: "error", then "file" (with "path",
  // "filename" and "exists" as found on disk now), "url", "displayName" and
  // "details" when they apply. Safe on any thread; never throws.
  CefRefPtr<CefDictionaryValue> Serialize() const;

  std::string id;
  boost::optional<boost::filesystem::path> file;
  boost::optional<std::string> url;
  boost::optional<std::string> details;
  boost::optional<std::string> displayName;
  boost::system::error_code errorCode;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_LAUNCHERROR_H_
