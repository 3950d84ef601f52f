// The application object and process start-up: CefExecuteProcess,
// CefInitialize, the message loop and CefShutdown.
//
// Stand-in: the browser process is the GTK program; web pages run in the
// browser engine's own web processes. UI is the thread that calls
// CefInitialize and CefRunMessageLoop (the GLib default main context).

#ifndef CEF_INCLUDE_CEF_APP_H_
#define CEF_INCLUDE_CEF_APP_H_

#include "include/cef_base.h"
#include "include/cef_browser_process_handler.h"
#include "include/cef_command_line.h"
#include "include/cef_render_process_handler.h"
#include "include/cef_resource_bundle_handler.h"
#include "include/cef_scheme.h"
#include "include/internal/cef_linux.h"
#include "include/internal/cef_types_browser.h"

// Implemented by the embedder; the Get* methods are asked once per process.
class CefApp : public virtual CefBase {
 public:
  // Called on UI before the command line is used. `process_type` is empty in
  // the browser process.
  virtual void OnBeforeCommandLineProcessing(
      const CefString& /*process_type*/,
      CefRefPtr<CefCommandLine> /*command_line*/) {}

  // Called in every process before any URL is handled.
  virtual void OnRegisterCustomSchemes(
      CefRefPtr<CefSchemeRegistrar> /*registrar*/) {}

  virtual CefRefPtr<CefResourceBundleHandler> GetResourceBundleHandler() {
    return nullptr;
  }
  virtual CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() {
    return nullptr;
  }
  virtual CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() {
    return nullptr;
  }
};

// Returns -1 in the browser process (no --type switch): the caller goes on
// to CefInitialize.
// Stand-in: sub-processes are the engine's web processes, which run a helper
// module's main function (include/cef_helper_module.h); called there with
// --type=renderer, this installs `application` as the process's renderer and
// returns 0 at once, the process going on in the engine. Any other --type
// switch, or one outside a helper module, is refused with a logged error and
// exit code 1.
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* windows_sandbox_info);

// Must be called on the main thread, once. Sets up logging from `settings`,
// starts the IO and FILE threads, initialises GTK and the browser engine and
// schedules OnContextInitialized for the first pass of the message loop.
// Returns false when it was already called, when multi_threaded_message_loop
// is set, or when no display can be opened.
bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* windows_sandbox_info);

// Stops the IO and FILE threads and releases the application; posting a
// task afterwards fails. Call on the main thread after the loop returned.
void CefShutdown();

// Runs UI tasks and engine events on the main thread until
// CefQuitMessageLoop is called.
void CefRunMessageLoop();

// Makes CefRunMessageLoop return once the current task is finished.
void CefQuitMessageLoop();

// Stand-in: not supported (there is no external pump); logs an error.
void CefDoMessageLoopWork();

#endif  // CEF_INCLUDE_CEF_APP_H_
