/*
 * Keeps no state of its own: every call looks up the current client handler afresh and passes
 * browser, frame and request through unchanged.
 */
#include "shared/ui/OrvantiSchemeHandlerFactory.h"

#include "shared/ui/ClientHandler.h"

CefRefPtr<CefResourceHandler> OrvantiSchemeHandlerFactory::Create(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    const CefString& /*scheme_name*/,
    CefRefPtr<CefRequest> request) {
  ClientHandler* handler = ClientHandler::GetInstance();
  if (!handler)
    return nullptr;
  return handler->GetResourceHandler(browser, frame, request);
}
