#include "osx/io/OSXSystemUtils.h"

#include <cerrno>
#include <sstream>

#include <boost/filesystem/operations.hpp>
#include <boost/optional.hpp>

#include "foundation/Application.h"
#include "foundation/LibraryBundle.h"
#include "foundation/Locale.h"
#include "foundation/Pasteboard.h"
#include "foundation/SystemVersion.h"
#include "foundation/Workspace.h"
#include "include/base/cef_logging.h"
#include "shared/io/LogText.h"

namespace fs = boost::filesystem;

namespace {

// Defined in the launcher library only so that the library's own bundle can
// be found from an address inside it. Internal linkage keeps the address in
// this very file even when another copy of this code is loaded.
class LauncherFramework {
 public:
  static const void* Address() { return &kAnchor; }

 private:
  static const char kAnchor;
};

const char LauncherFramework::kAnchor = 0;

// `path` could not be examined: says why, with the system's error code.
void LogStatusError(const fs::path& path,
                    const boost::system::error_code& error) {
  LOG(ERROR) << "Couldn't open " << CutForLog(path) << ": error "
             << error.value() << ": " << error.message();
}

typedef bool (foundation::Workspace::*OpenFunction)(const std::string&);

// Opens `path` with `open` when its status (links followed) is of type
// `wanted`; otherwise logs why not. The log texts are part of the launcher's
// log as users and support read it.
bool OpenPathOfType(const fs::path& path,
                    fs::file_type wanted,
                    const char* not_wanted_text,
                    OpenFunction open) {
  boost::system::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error || status.type() == fs::file_not_found ||
      status.type() == fs::status_error) {
    LogStatusError(path, error);
    return false;
  }
  if (status.type() != wanted) {
    LOG(ERROR) << "Couldn't open " << CutForLog(path) << not_wanted_text;
    return false;
  }
  // The entry may vanish between the status and here: report it the same
  // way as a missing one.
  fs::path canonical = fs::canonical(path, error);
  if (error) {
    LogStatusError(path, error);
    return false;
  }
  if (!(foundation::Workspace::sharedWorkspace().*open)(canonical.string())) {
    PLOG(ERROR) << "Couldn't open " << CutForLog(path);
    return false;
  }
  return true;
}

}  // namespace

std::string GetOSVersion() {
  foundation::SystemVersion version = foundation::currentSystemVersion();
  std::ostringstream text;
  text << version.majorVersion << "." << version.minorVersion << "."
       << version.patchVersion;
  return text.str();
}

std::string GetOSArchitecture() {
  return "x86_64";
}

std::string GetOSLocale() {
  return foundation::currentLocaleIdentifier();
}

bool SetClipboardText(const CefString& text) {
  return foundation::Pasteboard::generalPasteboard().setString(text.ToString());
}

bool OpenDirectory(const fs::path& path) {
  return OpenPathOfType(path, fs::directory_file, ": not a directory",
                        &foundation::Workspace::openFolder);
}

bool OpenTextFile(const fs::path& path) {
  return OpenPathOfType(path, fs::regular_file, ": not a file",
                        &foundation::Workspace::openTextFile);
}

boost::system::error_code GetLastErrorCode() {
  return boost::system::error_code(errno, boost::system::system_category());
}

std::vector<std::string> GetDockArguments(
    const std::string& /*name*/,
    const boost::optional<fs::path>& /*icon*/) {
  return std::vector<std::string>();
}

void HideApplication() {
  foundation::Application::sharedApplication().setActivationPolicy(
      foundation::ActivationPolicy::kProhibited);
}

void ShowApplication() {
  foundation::Application::sharedApplication().setActivationPolicy(
      foundation::ActivationPolicy::kRegular);
}

std::string GetResource(const fs::path& file) {
  boost::optional<foundation::LibraryBundle> bundle =
      foundation::LibraryBundle::bundleContaining(LauncherFramework::Address());
  if (!bundle)
    return std::string();
  return bundle->pathForResource(file.stem().string(),
                                 file.extension().string());
}

std::string WindowTypeToString(LauncherWindowType type) {
  switch (type) {
    case WINDOW_LAUNCHER:
      return "launcher";
    case WINDOW_LOG:
      return "log";
    case WINDOW_DEV:
      return "dev";
  }
  return "unknown";
}

void SaveWindow(CefRefPtr<CefBrowserHost> /*host*/,
                LauncherWindowType /*type*/) {}

void LoadWindow(CefWindowInfo& /*info*/, LauncherWindowType /*type*/) {}

void OnWindowLoaded(CefRefPtr<CefBrowserHost> /*host*/,
                    LauncherWindowType /*type*/) {}
