// Browsers and their hosts. The browser-process side of a page: a top-level
// window holding one web view.

#ifndef CEF_INCLUDE_CEF_BROWSER_H_
#define CEF_INCLUDE_CEF_BROWSER_H_

#include <vector>

#include "include/cef_base.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_request_context.h"
#include "include/internal/cef_linux.h"
#include "include/internal/cef_types_browser.h"

class CefBrowser;
class CefClient;

// Receives the answer of CefBrowserHost::RunFileDialog.
class CefRunFileDialogCallback : public virtual CefBase {
 public:
  // Called once, on UI. `file_paths` is empty when the dialog was cancelled
  // and otherwise in the dialog's order; the filter index is 0-based.
  virtual void OnFileDialogDismissed(
      int selected_accept_filter,
      const std::vector<CefString>& file_paths) = 0;
};

// Browser-process operations on a browser.
class CefBrowserHost : public virtual CefBase {
 public:
  typedef cef_file_dialog_mode_t FileDialogMode;

  // Creates the window asynchronously (on UI); returns false when the call
  // cannot be scheduled.
  static bool CreateBrowser(const CefWindowInfo& windowInfo,
                            CefRefPtr<CefClient> client,
                            const CefString& url,
                            const CefBrowserSettings& settings,
                            CefRefPtr<CefRequestContext> request_context);

  // UI thread only. Opens a top-level window of windowInfo's size with one
  // web view. CefLifeSpanHandler::OnAfterCreated runs before this returns;
  // `url` then loads asynchronously. Returns null off UI or before
  // CefInitialize. `request_context` must be empty (the global context).
  static CefRefPtr<CefBrowser> CreateBrowserSync(
      const CefWindowInfo& windowInfo,
      CefRefPtr<CefClient> client,
      const CefString& url,
      const CefBrowserSettings& settings,
      CefRefPtr<CefRequestContext> request_context);

  // The browser this host belongs to.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;

  // Asynchronous; any thread. Without `force_close` the page's unload
  // handlers run first (and may keep the page). Then DoClose is asked; when
  // it returns false the window is destroyed. OnBeforeClose follows on UI,
  // once per browser. With `force_close` the unload handlers are skipped.
  virtual void CloseBrowser(bool force_close) = 0;

  virtual void SetFocus(bool focus) = 0;

  // The native window (GtkWindow*) of the browser; null once it is closed.
  virtual cef_window_handle_t GetWindowHandle() = 0;
  // Stand-in: always null; popups here have no opener window.
  virtual cef_window_handle_t GetOpenerWindowHandle() = 0;

  // Null after OnBeforeClose.
  virtual CefRefPtr<CefClient> GetClient() = 0;
  // Stand-in: always empty; only the global context exists.
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;

  // Shows a file chooser for `mode` (the mode number as given; the flag bits
  // are ignored). `title` and `default_file_path` may be empty; filters are
  // MIME types ("image/*") or extensions (".txt"). The callback is held until
  // it is called once on UI. One dialog per browser: a request while one is
  // open is answered at once as cancelled.
  virtual void RunFileDialog(FileDialogMode mode,
                             const CefString& title,
                             const CefString& default_file_path,
                             const std::vector<CefString>& accept_filters,
                             int selected_accept_filter,
                             CefRefPtr<CefRunFileDialogCallback> callback) = 0;

  // Find-in-page over the engine's find controller.
  // Stand-in: the results are not reported (there is no find handler).
  virtual void Find(int identifier,
                    const CefString& searchText,
                    bool forward,
                    bool matchCase,
                    bool findNext) = 0;
  virtual void StopFinding(bool clearSelection) = 0;
};

// Commands (GoBack, Reload, ...) may be called on any thread and run on UI.
// Queries (CanGoBack, IsLoading, HasDocument) answer on UI only and give
// false elsewhere: the engine's state lives there.
class CefBrowser : public virtual CefBase {
 public:
  // Browser process only.
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual bool CanGoBack() = 0;
  virtual void GoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void ReloadIgnoreCache() = 0;
  virtual void StopLoad() = 0;
  // The engine's page id: the same number in the browser and in the
  // renderer for one browser.
  virtual int GetIdentifier() = 0;
  // True when both refer to the same underlying browser.
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;
  // Stand-in: only the main frame is known to the browser process.
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFrame(int64 identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<int64>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;
  // Any thread. The message's content is copied at the call; the caller may
  // change or reuse the message afterwards. True when the message was
  // accepted for delivery.
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

#endif  // CEF_INCLUDE_CEF_BROWSER_H_
