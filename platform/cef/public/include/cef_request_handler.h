// The browser-process handler of navigation and resource requests.

#ifndef CEF_INCLUDE_CEF_REQUEST_HANDLER_H_
#define CEF_INCLUDE_CEF_REQUEST_HANDLER_H_

#include "include/cef_auth_callback.h"
#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_request.h"
#include "include/cef_resource_handler.h"
#include "include/cef_response.h"
#include "include/internal/cef_types.h"
#include "include/internal/cef_types_net.h"
#include "include/internal/cef_types_resource.h"

// Answers an asynchronous OnBeforeResourceLoad or OnQuotaRequest. Callable
// from any thread; only the first call counts. Releasing it unanswered
// cancels the request.
class CefRequestCallback : public virtual CefBase {
 public:
  // true lets the request go on, false cancels it.
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

// Every method has CEF's default answer.
// Stand-in: the certificate and response-filter notifications are left out;
// nothing here reaches them.
class CefRequestHandler : public virtual CefBase {
 public:
  typedef cef_return_value_t ReturnValue;
  typedef cef_termination_status_t TerminationStatus;
  typedef cef_window_open_disposition_t WindowOpenDisposition;
  typedef cef_urlrequest_status_t URLRequestStatus;

  // UI thread, before a frame navigates. true cancels the navigation.
  virtual bool OnBeforeBrowse(CefRefPtr<CefBrowser> /*browser*/,
                              CefRefPtr<CefFrame> /*frame*/,
                              CefRefPtr<CefRequest> /*request*/,
                              bool /*is_redirect*/) {
    return false;
  }

  // UI thread, when a navigation asks for another tab or window. true
  // cancels it.
  virtual bool OnOpenURLFromTab(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefFrame> /*frame*/,
                                const CefString& /*target_url*/,
                                WindowOpenDisposition /*target_disposition*/,
                                bool /*user_gesture*/) {
    return false;
  }

  // IO thread, before a resource request is handled. The request may be
  // changed here. RV_CONTINUE_ASYNC keeps the request waiting for
  // `callback`.
  virtual ReturnValue OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> /*browser*/,
      CefRefPtr<CefFrame> /*frame*/,
      CefRefPtr<CefRequest> /*request*/,
      CefRefPtr<CefRequestCallback> /*callback*/) {
    return RV_CONTINUE;
  }

  // IO thread, after OnBeforeResourceLoad let the request go on. An empty
  // result means default handling, which includes the registered scheme
  // handler factories.
  virtual CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> /*browser*/,
      CefRefPtr<CefFrame> /*frame*/,
      CefRefPtr<CefRequest> /*request*/) {
    return nullptr;
  }

  // IO thread, when a resource is redirected to `new_url`; the handler may
  // change `new_url`.
  virtual void OnResourceRedirect(CefRefPtr<CefBrowser> /*browser*/,
                                  CefRefPtr<CefFrame> /*frame*/,
                                  CefRefPtr<CefRequest> /*request*/,
                                  CefRefPtr<CefResponse> /*response*/,
                                  CefString& /*new_url*/) {}

  // IO thread, when the response headers are known. Returning true after
  // changing the request's URL restarts the request as a redirect.
  virtual bool OnResourceResponse(CefRefPtr<CefBrowser> /*browser*/,
                                  CefRefPtr<CefFrame> /*frame*/,
                                  CefRefPtr<CefRequest> /*request*/,
                                  CefRefPtr<CefResponse> /*response*/) {
    return false;
  }

  // IO thread, when a resource load has ended: UR_SUCCESS with the body's
  // size, or UR_CANCELED / UR_FAILED.
  virtual void OnResourceLoadComplete(CefRefPtr<CefBrowser> /*browser*/,
                                      CefRefPtr<CefFrame> /*frame*/,
                                      CefRefPtr<CefRequest> /*request*/,
                                      CefRefPtr<CefResponse> /*response*/,
                                      URLRequestStatus /*status*/,
                                      int64 /*received_content_length*/) {}

  // IO thread, when a server asks for credentials. true with a later
  // `callback->Continue(...)` answers; false cancels the request.
  virtual bool GetAuthCredentials(CefRefPtr<CefBrowser> /*browser*/,
                                  CefRefPtr<CefFrame> /*frame*/,
                                  bool /*isProxy*/,
                                  const CefString& /*host*/,
                                  int /*port*/,
                                  const CefString& /*realm*/,
                                  const CefString& /*scheme*/,
                                  CefRefPtr<CefAuthCallback> /*callback*/) {
    return false;
  }

  // IO thread, when script asks for more storage. true with a later
  // `callback->Continue(...)` answers; false refuses.
  virtual bool OnQuotaRequest(CefRefPtr<CefBrowser> /*browser*/,
                              const CefString& /*origin_url*/,
                              int64 /*new_size*/,
                              CefRefPtr<CefRequestCallback> /*callback*/) {
    return false;
  }

  // UI thread, for a URL of a scheme nothing handles. Setting
  // `allow_os_execution` hands it to the system.
  virtual void OnProtocolExecution(CefRefPtr<CefBrowser> /*browser*/,
                                   const CefString& /*url*/,
                                   bool& /*allow_os_execution*/) {}

  virtual void OnPluginCrashed(CefRefPtr<CefBrowser> /*browser*/,
                               const CefString& /*plugin_path*/) {}

  virtual void OnRenderViewReady(CefRefPtr<CefBrowser> /*browser*/) {}

  // UI thread, when the renderer of `browser` ended unexpectedly.
  virtual void OnRenderProcessTerminated(CefRefPtr<CefBrowser> /*browser*/,
                                         TerminationStatus /*status*/) {}
};

#endif  // CEF_INCLUDE_CEF_REQUEST_HANDLER_H_
