// The browser-process context created by CefInitialize: the application, the
// engine's web context and the main (UI) thread.

#ifndef CEF_SRC_BROWSER_APP_CONTEXT_H_
#define CEF_SRC_BROWSER_APP_CONTEXT_H_

#include <webkit2/webkit2.h>

#include "include/cef_app.h"

namespace cef_internal {

// True between CefInitialize and CefShutdown.
bool IsContextInitialized();

// True on the thread that called CefInitialize.
bool IsMainThread();

// The web context shared by every browser; null outside the context.
WebKitWebContext* GetWebContext();

// The application given to CefInitialize; null outside the context.
CefRefPtr<CefApp> GetApplication();

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_APP_CONTEXT_H_
