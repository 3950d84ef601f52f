// The page loader's request pipeline, between the browser side (which gets
// requests of custom schemes from the browser engine) and the CEF handlers:
//
//   1. CefRequestHandler::OnBeforeResourceLoad (RV_CANCEL fails the load,
//      RV_CONTINUE_ASYNC waits for its callback, a refusal fails the load);
//   2. CefRequestHandler::GetResourceHandler;
//   3. the scheme handler factory registered for the URL's scheme and host;
//   4. otherwise the load fails with kLoadErrUnknownUrlScheme.
//
// With a handler: ProcessRequest, GetResponseHeaders (a redirect URL goes
// through OnResourceRedirect and starts the pipeline again for the new URL),
// OnResourceResponse, then ReadResponse until the body ends. The result is
// streamed to a ResourceLoadDelegate. Every step runs on the IO thread.

#ifndef CEF_SRC_NET_RESOURCE_LOADER_H_
#define CEF_SRC_NET_RESOURCE_LOADER_H_

#include <string>

#include "include/base/cef_ref_counted.h"
#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/cef_request.h"
#include "include/cef_request_handler.h"
#include "include/cef_response.h"
#include "include/internal/cef_types.h"
#include "include/internal/cef_types_net.h"

namespace cef_internal {

// Failure codes given to ResourceLoadDelegate::OnFailed (cef_errorcode_t).
enum {
  kLoadErrFailed = ERR_FAILED,
  kLoadErrAborted = ERR_ABORTED,
  kLoadErrInvalidUrl = ERR_INVALID_URL,
  kLoadErrUnknownUrlScheme = ERR_UNKNOWN_URL_SCHEME,
  kLoadErrTooManyRedirects = ERR_TOO_MANY_REDIRECTS,
};

// The name of a failure code as the load handler reports it
// ("ERR_UNKNOWN_URL_SCHEME"); "ERR_FAILED" for codes it does not know.
std::string LoadErrorName(int error_code);

// Receives the outcome of one load, on the IO thread, in this order:
// OnResponseStarted once, OnResponseData zero or more times, then
// OnComplete; or OnFailed at any point instead of the rest. Nothing is
// called after OnComplete or OnFailed, nor after ResourceLoader::Cancel has
// reached the IO thread.
class ResourceLoadDelegate : public virtual CefBase {
 public:
  // `content_length` is -1 when unknown. `final_url` is the URL that
  // answered (differs from the request's after a redirect).
  virtual void OnResponseStarted(const std::string& final_url,
                                 int status,
                                 const std::string& status_text,
                                 const std::string& mime_type,
                                 const CefResponse::HeaderMap& headers,
                                 int64 content_length) = 0;
  // Never called with `size` 0.
  virtual void OnResponseData(const void* data, size_t size) = 0;
  virtual void OnComplete() = 0;
  // A load that failed before or while the body was read.
  virtual void OnFailed(int error_code) = 0;
};

// Makes the request the pipeline carries: the URL canonicalised when its
// scheme is standard and without its fragment, a process-wide unique
// identifier, the method ("GET" when empty) and the headers. Returns empty
// for a URL of a standard scheme that is invalid. Any thread.
CefRefPtr<CefRequest> CreateResourceRequest(
    const std::string& url,
    const std::string& method,
    const CefRequest::HeaderMap& headers);

// One load. Holds the handler, browser, frame, request and delegate until
// the load has ended or been cancelled.
class ResourceLoader : public base::RefCountedThreadSafe<ResourceLoader> {
 public:
  // Any thread; the pipeline starts on the IO thread. `handler`, `browser`
  // and `frame` may be empty. When the IO thread is gone the delegate hears
  // nothing, and the result is empty.
  static scoped_refptr<ResourceLoader> Start(
      CefRefPtr<CefRequestHandler> handler,
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<ResourceLoadDelegate> delegate);

  // Any thread: the page no longer wants the resource. The resource
  // handler's Cancel runs (on IO) when one was working; the delegate hears
  // nothing more. Harmless after the load has ended.
  virtual void Cancel() = 0;

 protected:
  friend class base::RefCountedThreadSafe<ResourceLoader>;
  ResourceLoader() = default;
  virtual ~ResourceLoader() = default;
};

}  // namespace cef_internal

#endif  // CEF_SRC_NET_RESOURCE_LOADER_H_
