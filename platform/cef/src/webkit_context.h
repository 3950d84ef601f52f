// The engine's web context: the one WebKitWebContext every browser shares.

#ifndef CEF_SRC_WEBKIT_CONTEXT_H_
#define CEF_SRC_WEBKIT_CONTEXT_H_

#include <webkit2/webkit2.h>

#include <string>

namespace cef_internal {

// Called by CefInitialize on UI: serves the registered custom schemes and
// lets the browser-process handler see each web process before it starts.
void ConnectWebContext(WebKitWebContext* context);

// The command line the last web process was started with, after
// CefBrowserProcessHandler::OnBeforeChildProcessLaunch; it is handed to the
// renderer side as initialisation data. UI only.
std::string LastChildCommandLine();

}  // namespace cef_internal

#endif  // CEF_SRC_WEBKIT_CONTEXT_H_
