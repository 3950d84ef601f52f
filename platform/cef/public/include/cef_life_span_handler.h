// Creation, popups and closing of browsers.

#ifndef CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_
#define CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/internal/cef_linux.h"
#include "include/internal/cef_types_browser.h"

class CefClient;

class CefLifeSpanHandler : public virtual CefBase {
 public:
  typedef cef_window_open_disposition_t WindowOpenDisposition;

  // Called on IO before a popup (window.open, a target=_blank link) is
  // created. Returning true cancels it. Otherwise a new browser is created
  // on UI with `windowInfo`, `client` and `settings` as changed here.
  // Stand-in: the popup is created after the asynchronous answer, so it has
  // no opener and window.open returns null to the page.
  virtual bool OnBeforePopup(CefRefPtr<CefBrowser> /*browser*/,
                             CefRefPtr<CefFrame> /*frame*/,
                             const CefString& /*target_url*/,
                             const CefString& /*target_frame_name*/,
                             WindowOpenDisposition /*target_disposition*/,
                             bool /*user_gesture*/,
                             const CefPopupFeatures& /*popupFeatures*/,
                             CefWindowInfo& /*windowInfo*/,
                             CefRefPtr<CefClient>& /*client*/,
                             CefBrowserSettings& /*settings*/,
                             bool* /*no_javascript_access*/) {
    return false;
  }

  // Called on UI after the browser exists (inside CreateBrowserSync).
  virtual void OnAfterCreated(CefRefPtr<CefBrowser> /*browser*/) {}

  // Called on UI when the browser is about to close, after the page agreed.
  // Returning false lets the window be destroyed now; returning true means
  // the client destroys the window itself (GetWindowHandle) later.
  virtual bool DoClose(CefRefPtr<CefBrowser> /*browser*/) { return false; }

  // Called on UI once per browser, after its window is gone. Nothing is
  // delivered for the browser afterwards.
  virtual void OnBeforeClose(CefRefPtr<CefBrowser> /*browser*/) {}
};

#endif  // CEF_INCLUDE_CEF_LIFE_SPAN_HANDLER_H_
