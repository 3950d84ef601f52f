// Browsers and their hosts. The browser-process side of a page: a top-level
// window holding one web view.

#ifndef CEF_INCLUDE_CEF_BROWSER_H_
#define CEF_INCLUDE_CEF_BROWSER_H_

#include "include/cef_base.h"
#include "include/internal/cef_linux.h"

class CefBrowser;

// Browser-process operations on a browser. Methods are added by the areas
// that use them.
class CefBrowserHost : public virtual CefBase {
 public:
  // The browser this host belongs to.
  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // The native window (GtkWindow*) of the browser.
  virtual cef_window_handle_t GetWindowHandle() = 0;
};

class CefBrowser : public virtual CefBase {
 public:
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  // The same number in the browser and in the renderer for one browser.
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
};

#endif  // CEF_INCLUDE_CEF_BROWSER_H_
