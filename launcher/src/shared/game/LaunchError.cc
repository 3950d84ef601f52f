/*
 * Turns a launch failure into the dictionary the page receives. A failure starts as an id, the
 * With setters add what is known about it, and Serialize writes out the parts that were set. The
 * state of a file is looked up on disk during Serialize, not when the path is attached, so two
 * calls on the same error can report different "exists" values.
 */
#include "shared/game/LaunchError.h"

#include <utility>

#include <boost/filesystem/operations.hpp>

namespace LaunchErrors {
const std::string CANT_READ_ASSET_INDEX = "cant_read_asset_index";
const std::string CORRUPT_ASSET_INDEX = "corrupt_asset_index";
const std::string CANT_CREATE_DIRECTORY = "cant_create_directory";
const std::string FAILED_TO_INSTALL_VERSION = "failed_to_install_version";
const std::string FAILED_TO_MOVE_DOWNLOAD = "failed_to_move_download";
const std::string CANT_EXTRACT_NATIVES = "cant_extract_natives";
const std::string INVALID_LIBRARY_ZIP = "invalid_library_zip";
const std::string CANT_COPY_FILE = "cant_copy_file";
const std::string GAME_MISSING = "game_missing";
const std::string JAVA_MISSING = "java_missing";
const std::string CANT_MONITOR_GAME_OUTPUT = "cant_monitor_game_output";
const std::string CANT_RUN_JAVA = "cant_run_java";
const std::string CANT_MONITOR_GAME = "cant_monitor_game";
const std::string FAILED_TO_DOWNLOAD = "failed_to_download";
const std::string FAILED_TO_START_DOWNLOAD = "failed_to_start_download";
const std::string CANT_DELETE_CORRUPT_FILE = "cant_delete_corrupt_file";
const std::string CANT_ACCESS_FILE = "cant_access_file";
const std::string INTERNAL_ERROR = "internal_error";
const std::string CANT_CREATE_TEMP_DIR = "cant_create_temp_dir";
const std::string CORRUPT_VERSION = "corrupt_version";
}  // namespace LaunchErrors

namespace {

// Sets "exists" from the state of the path on disk, following links: a
// boolean when it is missing, unreadable or of another kind, else the kind.
void SetExists(CefRefPtr<CefDictionaryValue> file,
               const boost::filesystem::path& path) {
  namespace fs = boost::filesystem;
  // With the error code overload a failed lookup comes back as a status type instead of an
  // exception. The switch covers those types, so "ec" itself is not read.
  boost::system::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  switch (status.type()) {
    case fs::regular_file:
      file->SetString("exists", "file");
      return;
    case fs::directory_file:
      file->SetString("exists", "directory");
      return;
    case fs::status_error:
    case fs::file_not_found:
      file->SetBool("exists", false);
      return;
    default:
      file->SetBool("exists", true);
      return;
  }
}

}  // namespace

LaunchError::LaunchError(std::string id) : id(std::move(id)) {}

// Returns the object itself so that calls chain. On a temporary, the reference is valid only until
// the end of the full expression, so a caller that keeps the result must copy it into a value.
LaunchError& LaunchError::WithFile(boost::filesystem::path file) {
  this->file = std::move(file);
  return *this;
}

LaunchError& LaunchError::WithError(boost::system::error_code errorCode) {
  this->errorCode = errorCode;
  return *this;
}

LaunchError& LaunchError::WithURL(std::string url) {
  this->url = std::move(url);
  return *this;
}

LaunchError& LaunchError::WithDetails(std::string details) {
  this->details = std::move(details);
  return *this;
}

LaunchError& LaunchError::WithDisplayName(std::string displayName) {
  this->displayName = std::move(displayName);
  return *this;
}

CefRefPtr<CefDictionaryValue> LaunchError::Serialize() const {
  CefRefPtr<CefDictionaryValue> result = CefDictionaryValue::Create();
  result->SetString("error", id);

  // Tests whether a path was set, not whether it is empty: an empty path still yields a "file"
  // entry, with "exists" false.
  if (file) {
    CefRefPtr<CefDictionaryValue> fileValue = CefDictionaryValue::Create();
    fileValue->SetString("path", file->string());
    fileValue->SetString("filename", file->filename().string());
    SetExists(fileValue, *file);
    result->SetDictionary("file", fileValue);
  }
  if (url)
    result->SetString("url", *url);
  if (displayName)
    result->SetString("displayName", *displayName);

  // Compares the number alone, so a zero code of whatever category counts as no error, just like a
  // code that was never set.
  const bool hasCode = errorCode.value() != 0;
  // Details "disk" with a "not found" code give "disk", a line break and the system's message.
  // Details set to an empty string still count as set.
  if (details && hasCode)
    result->SetString("details", *details + "\n" + errorCode.message());
  else if (details)
    result->SetString("details", *details);
  else if (hasCode)
    result->SetString("details", errorCode.message());
  return result;
}
