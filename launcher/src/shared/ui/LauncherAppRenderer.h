// The application object of every renderer process: it registers the
// "v8/OrvantiLauncher" extension that defines the page's ZOZevazuze object,
// cancels back and forward navigations, hands the browser process's replies
// to its ClientV8ExtensionHandler and tells the handler when a context is
// released. The library exports its constructor for the helper module (the
// sub-process entry), which hands it to CefExecuteProcess; CEF then calls
// it on the renderer's main thread only.

#ifndef LAUNCHER_SRC_SHARED_UI_LAUNCHERAPPRENDERER_H_
#define LAUNCHER_SRC_SHARED_UI_LAUNCHERAPPRENDERER_H_

#include "include/cef_render_process_handler.h"
#include "shared/ui/ClientV8ExtensionHandler.h"
#include "shared/ui/LauncherApp.h"

class LauncherAppRenderer : public virtual LauncherApp,
                            public virtual CefRenderProcessHandler {
 public:
  // Creates the extension handler; the count starts at 0, so the first
  // counted reference owns the application.
  LauncherAppRenderer();
  ~LauncherAppRenderer() override;

  // CefApp methods:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override;

  // CefRenderProcessHandler methods:
  // Registers the extension; a refusal is FATAL.
  void OnWebKitInitialized() override;
  // True (cancel) exactly for back/forward navigations.
  bool OnBeforeNavigation(CefRefPtr<CefBrowser> browser,
                          CefRefPtr<CefFrame> frame,
                          CefRefPtr<CefRequest> request,
                          NavigationType navigation_type,
                          bool is_redirect) override;
  // A launcher document in a frame below a page of another origin goes no
  // further: its loading stops before any of its scripts ran, so that such
  // a page cannot lay it under its own and have the user act on it.
  void OnContextCreated(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        CefRefPtr<CefV8Context> context) override;
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context) override;
  // Hands each reply to its handler by exact name; false for other names.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  CefRefPtr<ClientV8ExtensionHandler> extensionHandler;

  IMPLEMENT_REFCOUNTING(LauncherAppRenderer);
};

#endif  // LAUNCHER_SRC_SHARED_UI_LAUNCHERAPPRENDERER_H_
