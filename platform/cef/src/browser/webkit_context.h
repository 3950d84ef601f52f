// The engine's web context: the one WebKitWebContext every browser shares.

#ifndef CEF_SRC_BROWSER_WEBKIT_CONTEXT_H_
#define CEF_SRC_BROWSER_WEBKIT_CONTEXT_H_

#include <webkit2/webkit2.h>

#include <string>

namespace cef_internal {

// What the web processes are told of the browser process's settings.
struct ChildProcessSettings {
  // CefSettings::browser_subprocess_path: the helper module, whose folder
  // the engine loads modules from. Empty for the default: the folder
  // "<name> Helper.app/Contents/MacOS" beside the folder of the module that
  // holds the stand-in, where <name> is that folder's name without
  // ".framework" (".../Frameworks/launcher Helper.app/Contents/MacOS" for
  // ".../Frameworks/launcher.framework/launcher").
  std::string helper_path;
  std::string log_file;
  // A --log-severity value: "verbose", "info", "warning", "error",
  // "disable".
  std::string log_severity;
};

// Called by CefInitialize on UI: serves the registered custom schemes, lets
// the engine load the helper module into every web process and lets the
// browser-process handler see each web process before it starts.
void ConnectWebContext(WebKitWebContext* context,
                       const ChildProcessSettings& settings);

// The folder the web processes load helper modules from (UI).
std::string HelperModuleFolder();

// The command line the last web process was started with, after
// CefBrowserProcessHandler::OnBeforeChildProcessLaunch; it is handed to the
// helper module as initialisation data. UI only.
std::string LastChildCommandLine();

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_WEBKIT_CONTEXT_H_
