// Events of a renderer process, called on its main thread (RT).
//
// Stand-in: renderers are the browser engine's web processes. Each loads the
// helper module (include/cef_helper_module.h), whose CefExecuteProcess call
// installs the application given to it; this handler is then asked for once.

#ifndef CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_load_handler.h"
#include "include/cef_process_message.h"
#include "include/cef_request.h"
#include "include/cef_v8.h"
#include "include/cef_values.h"

// Stand-in: uncaught exceptions and focus changes are not reported, so
// OnUncaughtException and OnFocusedNodeChanged do not exist.
class CefRenderProcessHandler : public virtual CefBase {
 public:
  typedef cef_navigation_type_t NavigationType;

  // Once, before anything else. Stand-in: `extra_info` is always empty.
  virtual void OnRenderThreadCreated(CefRefPtr<CefListValue> /*extra_info*/) {}

  // Once per process, before any context exists: the time to call
  // CefRegisterExtension.
  virtual void OnWebKitInitialized() {}

  // A page of this process came or went.
  virtual void OnBrowserCreated(CefRefPtr<CefBrowser> /*browser*/) {}
  virtual void OnBrowserDestroyed(CefRefPtr<CefBrowser> /*browser*/) {}

  // Stand-in: never asked.
  virtual CefRefPtr<CefLoadHandler> GetLoadHandler() { return nullptr; }

  // A navigation of a document hosted here is about to start; true cancels
  // it. Asked for every navigation the engine decides on, the engine waiting
  // for the answer. Stand-in: `frame` is always the main frame, and
  // `request` is read-only and carries only the URL and the method.
  virtual bool OnBeforeNavigation(CefRefPtr<CefBrowser> /*browser*/,
                                  CefRefPtr<CefFrame> /*frame*/,
                                  CefRefPtr<CefRequest> /*request*/,
                                  NavigationType /*navigation_type*/,
                                  bool /*is_redirect*/) {
    return false;
  }

  // A document's context was created (after the extensions ran in it, before
  // the document's scripts) or is going away: on navigation, reload, a
  // replaced document, a removed frame and the page's end. The context
  // still answers IsSame during OnContextReleased and is invalid after it.
  virtual void OnContextCreated(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefFrame> /*frame*/,
                                CefRefPtr<CefV8Context> /*context*/) {}
  virtual void OnContextReleased(CefRefPtr<CefBrowser> /*browser*/,
                                 CefRefPtr<CefFrame> /*frame*/,
                                 CefRefPtr<CefV8Context> /*context*/) {}

  // A message from the browser process for `browser`, one at a time and
  // never inside a script's call. The message is read-only and valid only
  // during the call. True when it was handled.
  virtual bool OnProcessMessageReceived(
      CefRefPtr<CefBrowser> /*browser*/,
      CefProcessId /*source_process*/,
      CefRefPtr<CefProcessMessage> /*message*/) {
    return false;
  }
};

#endif  // CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
