// Frames: a document inside a browser.

#ifndef CEF_INCLUDE_CEF_FRAME_H_
#define CEF_INCLUDE_CEF_FRAME_H_

#include "include/cef_base.h"
#include "include/internal/cef_types.h"

class CefBrowser;
class CefRequest;

// In the browser process only the main frame is represented (the engine
// keeps sub-frames in the web process). Methods are for UI unless noted.
class CefFrame : public virtual CefBase {
 public:
  // False once the browser is closed.
  virtual bool IsValid() = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void Cut() = 0;
  virtual void Copy() = 0;
  virtual void Paste() = 0;
  virtual void SelectAll() = 0;

  // Loads `request`'s URL (method and body are not carried over).
  virtual void LoadRequest(CefRefPtr<CefRequest> request) = 0;
  virtual void LoadURL(const CefString& url) = 0;
  // Replaces the document with `string_val`, shown under `url` (for error
  // pages: the failed URL). The old document goes away.
  virtual void LoadString(const CefString& string_val,
                          const CefString& url) = 0;
  // Runs `code` in the page; the result is discarded.
  virtual void ExecuteJavaScript(const CefString& code,
                                 const CefString& script_url,
                                 int start_line) = 0;

  virtual bool IsMain() = 0;
  virtual bool IsFocused() = 0;
  // Empty for the main frame.
  virtual CefString GetName() = 0;
  virtual int64 GetIdentifier() = 0;
  // Null for the main frame.
  virtual CefRefPtr<CefFrame> GetParent() = 0;
  virtual CefString GetURL() = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
};

#endif  // CEF_INCLUDE_CEF_FRAME_H_
