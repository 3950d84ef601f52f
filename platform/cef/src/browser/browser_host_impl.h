// A browser of the browser process: one top-level GtkWindow holding one
// WebKitWebView, with the client that receives its events.

#ifndef CEF_SRC_BROWSER_BROWSER_HOST_IMPL_H_
#define CEF_SRC_BROWSER_BROWSER_HOST_IMPL_H_

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <mutex>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_client.h"
#include "src/browser/frame_impl.h"

// Lives from CreateBrowserSync until the last reference goes; the registry
// holds one reference from creation until OnBeforeClose. The GTK objects are
// touched on UI only and are null once the window is destroyed.
class CefBrowserHostImpl : public CefBrowser, public CefBrowserHost {
 public:
  // UI only. Creates the window and the view, registers the browser and
  // calls OnAfterCreated; then starts loading `url` (when not empty).
  static CefRefPtr<CefBrowserHostImpl> Create(
      const CefWindowInfo& window_info,
      CefRefPtr<CefClient> client,
      const CefString& url,
      const CefBrowserSettings& settings,
      bool is_popup);

  // The live browser showing `web_view`, or null.
  static CefRefPtr<CefBrowserHostImpl> FromWebView(WebKitWebView* web_view);

  // UI only; null once the window is gone.
  WebKitWebView* web_view() const { return web_view_; }
  GtkWindow* window() const { return window_; }
  // Any thread; null after OnBeforeClose.
  CefRefPtr<CefClient> client() const;
  CefRefPtr<CefFrameImpl> main_frame() const { return frame_; }

  // Engine events, on UI (browser_signals.cc).
  // The page agreed to close, or called window.close(): asks DoClose.
  void OnPageClosed();
  // The window was destroyed: OnBeforeClose, then the browser is released.
  void OnWindowDestroyed();
  // A user asked the window to close (delete-event). Returns true when the
  // window must stay for now.
  bool OnWindowDeleteRequested();

  // True from the first committed document until the web process ends: a
  // renderer exists that can be asked about navigations (UI).
  bool has_renderer_document() const { return has_renderer_document_; }
  void set_has_renderer_document(bool value) { has_renderer_document_ = value; }

  // Set while a load-failed signal is handled: LoadString then replaces the
  // engine's error page.
  void set_in_load_error(bool value) {
    in_load_error_ = value;
    if (value)
      alternate_loaded_ = false;
  }
  bool alternate_loaded() const { return alternate_loaded_; }
  // Replaces the document (CefFrame::LoadString), on UI.
  void LoadAlternateHtml(const std::string& html, const std::string& url);

  // Gives the view the cross-origin rules of the committed page's origin
  // (none: the engine's same-origin policy alone), on UI. Runs at every
  // main-frame commit and, for every live browser, after the rules change.
  void ApplyCrossOriginRules();
  // The same for the origin of `url`, the page a view without a document is
  // about to load: the engine hands the list to the web process together
  // with the new page, so the rules hold before its first script runs.
  // Stand-in: a page that a view reaches from a document of another origin
  // gets the rules only at its commit, after its first scripts may have
  // run. Given earlier, the list would go to the other document's web
  // process, which keeps honouring it for good.
  void ApplyCrossOriginRulesFor(const std::string& url);

  // CefBrowser methods:
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override { return identifier_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return is_popup_; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override { return 1; }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  // PID_RENDERER only; false once the browser is closed
  // (browser_process_message.cc).
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // CefBrowserHost methods:
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override;
  void SetFocus(bool focus) override;
  cef_window_handle_t GetWindowHandle() override { return window_; }
  cef_window_handle_t GetOpenerWindowHandle() override { return nullptr; }
  CefRefPtr<CefClient> GetClient() override { return client(); }
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  // While this browser's dialog is open a further request is answered at
  // once with a cancel (no paths), as CEF answers it.
  void RunFileDialog(FileDialogMode mode,
                     const CefString& title,
                     const CefString& default_file_path,
                     const std::vector<CefString>& accept_filters,
                     int selected_accept_filter,
                     CefRefPtr<CefRunFileDialogCallback> callback) override;
  void Find(int identifier,
            const CefString& searchText,
            bool forward,
            bool matchCase,
            bool findNext) override;
  void StopFinding(bool clearSelection) override;

 private:
  CefBrowserHostImpl(CefRefPtr<CefClient> client, bool is_popup);
  ~CefBrowserHostImpl() override;

  // Runs `work` on UI with this browser alive: inline on UI, else later.
  void OnUI(std::function<void(CefBrowserHostImpl*)> work);

  const bool is_popup_;
  int identifier_ = 0;
  CefRefPtr<CefFrameImpl> frame_;

  mutable std::mutex client_lock_;
  CefRefPtr<CefClient> client_;  // guarded by client_lock_

  // UI only.
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  bool do_close_asked_ = false;    // DoClose was called
  bool window_may_close_ = false;  // the window may be destroyed
  bool closed_ = false;            // OnBeforeClose was called
  bool in_load_error_ = false;
  bool has_renderer_document_ = false;
  bool alternate_loaded_ = false;
  std::string find_text_;

  IMPLEMENT_REFCOUNTING(CefBrowserHostImpl);
};

// Connects the web view's and window's signals to `browser` (UI).
void ConnectBrowserSignals(CefBrowserHostImpl* browser);
// The navigation decisions: the renderer's OnBeforeNavigation, then
// OnBeforeBrowse and OnOpenURLFromTab (UI).
void ConnectNavigationSignals(CefBrowserHostImpl* browser);
// Process messages from the page to the client (UI).
void ConnectProcessMessageSignals(CefBrowserHostImpl* browser);

#endif  // CEF_SRC_BROWSER_BROWSER_HOST_IMPL_H_
