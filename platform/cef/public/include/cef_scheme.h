// Custom schemes: registering them with the browser engine, and the
// factories that make a resource handler for each of their requests.

#ifndef CEF_INCLUDE_CEF_SCHEME_H_
#define CEF_INCLUDE_CEF_SCHEME_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_request.h"
#include "include/cef_resource_handler.h"

// Handed to CefApp::OnRegisterCustomSchemes in every process, before any URL
// is handled; valid only during that call.
class CefSchemeRegistrar : public virtual CefBase {
 public:
  // `is_standard`: URLs of the scheme have a host and a path and are
  // canonicalised like http URLs. `is_local`: pages of other schemes may not
  // load them. `is_display_isolated`: only pages of the same scheme may show
  // them. Returns false for a name that is no valid scheme name, for a
  // built-in scheme and for a scheme registered already.
  virtual bool AddCustomScheme(const CefString& scheme_name,
                               bool is_standard,
                               bool is_local,
                               bool is_display_isolated) = 0;
};

class CefSchemeHandlerFactory : public virtual CefBase {
 public:
  // IO thread. Makes the handler for `request`, or returns empty to fail it.
  // `browser` and `frame` are empty for requests that belong to no browser.
  virtual CefRefPtr<CefResourceHandler> Create(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      const CefString& scheme_name,
      CefRefPtr<CefRequest> request) = 0;
};

// Registers `factory` for requests of `scheme_name` whose host is
// `domain_name`; an empty domain covers every host, and the domain is ignored
// for schemes that are not standard. A more specific registration wins over
// the empty domain. An empty factory removes the registration. Any thread.
// Returns false for an empty scheme name.
bool CefRegisterSchemeHandlerFactory(
    const CefString& scheme_name,
    const CefString& domain_name,
    CefRefPtr<CefSchemeHandlerFactory> factory);

// Removes every registered factory. Any thread.
bool CefClearSchemeHandlerFactories();

#endif  // CEF_INCLUDE_CEF_SCHEME_H_
