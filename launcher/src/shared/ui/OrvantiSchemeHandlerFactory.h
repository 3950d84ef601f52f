// The handler factory of the "orvanti" scheme. CEF reaches it only for a
// request that the client handler's resource manager did not serve; it asks
// the client handler once more, so such a request fails as CEF would fail
// it without the launcher.

#ifndef LAUNCHER_SRC_SHARED_UI_ORVANTISCHEMEHANDLERFACTORY_H_
#define LAUNCHER_SRC_SHARED_UI_ORVANTISCHEMEHANDLERFACTORY_H_

#include "include/cef_scheme.h"

class OrvantiSchemeHandlerFactory : public virtual CefSchemeHandlerFactory {
 public:
  OrvantiSchemeHandlerFactory() = default;

  // CefSchemeHandlerFactory methods:
  // IO thread. Null when no client handler exists.
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme_name,
                                       CefRefPtr<CefRequest> request) override;

 private:
  IMPLEMENT_REFCOUNTING(OrvantiSchemeHandlerFactory);
};

#endif  // LAUNCHER_SRC_SHARED_UI_ORVANTISCHEMEHANDLERFACTORY_H_
