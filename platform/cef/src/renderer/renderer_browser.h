// The renderer side of a browser: one page of the web process, and its
// frames. RT only.

#ifndef CEF_SRC_RENDERER_RENDERER_BROWSER_H_
#define CEF_SRC_RENDERER_RENDERER_BROWSER_H_

#include <webkit2/webkit-web-extension.h>

#include <map>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"

class CefRendererBrowser;

// A frame of a page. Holds its engine frame weakly: once the engine drops
// it (the frame is gone), the frame reads as invalid.
class CefRendererFrame : public CefFrame {
 public:
  CefRendererFrame(CefRefPtr<CefRendererBrowser> browser, WebKitFrame* frame);
  // A frame above another, known by its document's URL alone: its methods
  // that act on the frame do nothing, and it reads as invalid.
  CefRendererFrame(CefRefPtr<CefRendererBrowser> browser,
                   const std::string& url,
                   CefRefPtr<CefRendererFrame> parent);
  ~CefRendererFrame() override;

  // Forgets the browser (the page is gone).
  void Detach();

  // CefFrame methods:
  bool IsValid() override;
  // Stand-in: the editing commands and LoadString do nothing in a renderer.
  void Undo() override {}
  void Redo() override {}
  void Cut() override {}
  void Copy() override {}
  void Paste() override {}
  void SelectAll() override {}
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString&, const CefString&) override {}
  void ExecuteJavaScript(const CefString& code,
                         const CefString& script_url,
                         int start_line) override;
  bool IsMain() override { return is_main_; }
  bool IsFocused() override { return is_main_; }
  // Stand-in: frame names are not known.
  CefString GetName() override { return CefString(); }
  int64 GetIdentifier() override { return identifier_; }
  // Stand-in: a frame above this one is known by its document's URL alone
  // (empty for a frame of another origin than the one below it, and then
  // the last known); its other methods do nothing. Null for the main frame.
  CefRefPtr<CefFrame> GetParent() override;
  // The URLs of the documents above this frame's, nearest first, as
  // GetParent() gives them; empty for the main frame.
  std::vector<std::string> AncestorURLs() const;
  // The committed URL of the frame's document.
  CefString GetURL() override;
  // The same as UTF-8; empty once the frame is gone.
  std::string CommittedURL() const;
  CefRefPtr<CefBrowser> GetBrowser() override;

 private:
  CefRefPtr<CefRendererBrowser> browser_;  // until Detach
  WebKitFrame* frame_;  // weak; null once finalised, or for a frame above
  const int64 identifier_;
  const bool is_main_;
  // A frame above another: its document's URL and the frame above it.
  const std::string url_;
  const CefRefPtr<CefRendererFrame> parent_;
  IMPLEMENT_REFCOUNTING(CefRendererFrame);
};

// Stand-in: the main frame is known once its first document exists, and
// history and loading state are the browser process's; a
// renderer's CanGoBack, CanGoForward and IsLoading answer false, and GoBack,
// GoForward, Reload and StopLoad act through the main frame's script.
class CefRendererBrowser : public CefBrowser {
 public:
  explicit CefRendererBrowser(WebKitWebPage* page);
  ~CefRendererBrowser() override;

  // The page is gone: frames are forgotten, sends fail.
  void Detach();
  // The frame object for `frame`, made on first use.
  CefRefPtr<CefRendererFrame> FrameFor(WebKitFrame* frame);
  // Drops the object of a frame the engine destroyed.
  void ForgetFrame(int64 identifier);

  // CefBrowser methods:
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override;
  bool CanGoForward() override { return false; }
  void GoForward() override;
  bool IsLoading() override { return false; }
  void Reload() override;
  void ReloadIgnoreCache() override { Reload(); }
  void StopLoad() override;
  int GetIdentifier() override { return identifier_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return false; }
  bool HasDocument() override { return page_ != nullptr; }
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  // PID_BROWSER only; false once the page is gone. The message carries the
  // committed URL of the current context's frame when that context is of
  // this page, else the main frame's.
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  void RunInMainFrame(const char* script);

  WebKitWebPage* page_;  // weak; null after Detach
  const int identifier_;
  std::map<int64, CefRefPtr<CefRendererFrame>> frames_;
  // Known from its first document on; null before.
  CefRefPtr<CefRendererFrame> main_frame_;
  IMPLEMENT_REFCOUNTING(CefRendererBrowser);
};

#endif  // CEF_SRC_RENDERER_RENDERER_BROWSER_H_
