// Stand-in internals: the renderer side of a web process, entered through
// the helper module. Free of engine types, so that the browser side's
// CefExecuteProcess can reach it. RT only.

#ifndef CEF_SRC_RENDERER_RENDERER_PROCESS_H_
#define CEF_SRC_RENDERER_RENDERER_PROCESS_H_

#include "include/cef_app.h"

namespace cef_internal {

// Set by CefRunHelperModule while the helper's main function runs: the
// engine's web-extension object of this process.
void SetPendingWebExtension(void* extension);
bool HasPendingWebExtension();

// CefExecuteProcess for "--type=renderer" inside a helper module: sets up
// logging from the command line's switches, registers the application's
// custom schemes, calls OnRenderThreadCreated and OnWebKitInitialized and
// connects the engine's page, document and message events to the
// application's render process handler. Returns 0 at once: the process
// goes on in the engine. Only the first call of a process installs.
int RunRendererProcess(const CefMainArgs& args, CefRefPtr<CefApp> application);

}  // namespace cef_internal

#endif  // CEF_SRC_RENDERER_RENDERER_PROCESS_H_
