// The main frame of a browser in the browser process.

#ifndef CEF_SRC_BROWSER_FRAME_IMPL_H_
#define CEF_SRC_BROWSER_FRAME_IMPL_H_

#include <mutex>

#include "include/cef_frame.h"

class CefBrowserHostImpl;

// Created by its browser; calls go to the browser's web view on UI. After the
// browser is closed the frame is invalid and its methods do nothing.
class CefFrameImpl : public CefFrame {
 public:
  CefFrameImpl(CefBrowserHostImpl* browser, int64 identifier);
  ~CefFrameImpl() override;

  // Called by the browser when it closes (UI).
  void Detach();

  // CefFrame methods:
  bool IsValid() override;
  void Undo() override;
  void Redo() override;
  void Cut() override;
  void Copy() override;
  void Paste() override;
  void SelectAll() override;
  void LoadRequest(CefRefPtr<CefRequest> request) override;
  void LoadURL(const CefString& url) override;
  void LoadString(const CefString& string_val, const CefString& url) override;
  void ExecuteJavaScript(const CefString& code,
                         const CefString& script_url,
                         int start_line) override;
  bool IsMain() override { return true; }
  bool IsFocused() override;
  CefString GetName() override { return CefString(); }
  int64 GetIdentifier() override { return identifier_; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override;
  CefRefPtr<CefBrowser> GetBrowser() override;

 private:
  // Runs an editing command of the engine on UI.
  void EditCommand(const char* command);

  // The browser until it closes (a deliberate cycle, broken by Detach).
  CefRefPtr<CefBrowserHostImpl> browser() const;
  mutable std::mutex lock_;
  CefRefPtr<CefBrowserHostImpl> browser_;  // guarded by lock_
  const int64 identifier_;

  IMPLEMENT_REFCOUNTING(CefFrameImpl);
};

#endif  // CEF_SRC_BROWSER_FRAME_IMPL_H_
