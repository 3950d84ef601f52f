// The operating-system services the rest of the launcher library reaches
// through free functions: system information, the clipboard, opening folders
// and text files, errno as an error code, hiding and showing the application,
// the library's own resources, and the window-placement hooks.
//
// Unless noted, call on CEF's UI thread (the main thread). None keeps state.

#ifndef LAUNCHER_SRC_OSX_IO_OSXSYSTEMUTILS_H_
#define LAUNCHER_SRC_OSX_IO_OSXSYSTEMUTILS_H_

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include "include/cef_browser.h"
#include "include/internal/cef_linux.h"
#include "include/internal/cef_string.h"

// The kinds of window the launcher host creates. The underlying type is
// fixed so that any int, also one outside the list, is a valid value.
enum LauncherWindowType : int {
  WINDOW_LAUNCHER = 0,
  WINDOW_LOG = 1,
  WINDOW_DEV = 2,
};

// The running system's version as "major.minor.patch"; a number the system
// does not give is 0.
std::string GetOSVersion();

// The architecture this build runs as: "x86_64".
std::string GetOSArchitecture();

// The user's current locale identifier, e.g. "en_US".
std::string GetOSLocale();

// Replaces the clipboard's contents by `text`; empty text leaves an empty
// string. True when the clipboard accepted it. Called by the JavaScript
// bridge on the renderer process's main thread.
bool SetClipboardText(const CefString& text);

// Shows the directory at `path` (symbolic links followed) in the file
// manager, given its canonical path. Every failure is logged at ERROR and
// gives false; nothing throws.
bool OpenDirectory(const boost::filesystem::path& path);

// Opens the regular file at `path` in the desktop's text editor (the handler
// of plain text, whatever the file's own type). Failures as OpenDirectory.
bool OpenTextFile(const boost::filesystem::path& path);

// errno as it is at the call, in the system category. Call directly after
// the operation that failed, on the thread that ran it (any thread).
boost::system::error_code GetLastErrorCode();

// The Java arguments that name the game's dock entry `name` and give it the
// icon file `icon`. The Java runtime of this platform has no dock and refuses
// such arguments, so there are none here. Any thread.
std::vector<std::string> GetDockArguments(
    const std::string& name,
    const boost::optional<boost::filesystem::path>& icon);

// The application's windows leave the screen; used while a game runs after
// the last launcher window closed.
void HideApplication();

// The application is an ordinary one with visible windows again.
void ShowApplication();

// The full path of the resource `file` ("ui.zip") in the launcher library's
// own bundle, the folder of the loaded library; empty when there is none.
std::string GetResource(const boost::filesystem::path& file);

// "launcher", "log", "dev", or "unknown" for any other value.
std::string WindowTypeToString(LauncherWindowType type);

// Window-placement hooks around the creation and closing of the launcher's
// windows. Placement is neither saved nor restored: they do nothing.
void SaveWindow(CefRefPtr<CefBrowserHost> host, LauncherWindowType type);
void LoadWindow(CefWindowInfo& info, LauncherWindowType type);
void OnWindowLoaded(CefRefPtr<CefBrowserHost> host, LauncherWindowType type);

#endif  // LAUNCHER_SRC_OSX_IO_OSXSYSTEMUTILS_H_
