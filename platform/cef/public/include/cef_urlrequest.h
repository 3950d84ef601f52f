// URL requests made outside of any browser: an HTTP(S) load whose progress,
// body and outcome go to a client.

#ifndef CEF_INCLUDE_CEF_URLREQUEST_H_
#define CEF_INCLUDE_CEF_URLREQUEST_H_

#include "include/cef_auth_callback.h"
#include "include/cef_base.h"
#include "include/cef_request.h"
#include "include/cef_request_context.h"
#include "include/cef_response.h"
#include "include/internal/cef_types.h"

class CefURLRequestClient;

// Every method is meant for the thread that called Create; the client's
// callbacks run there too, from its task queue.
//
// Stand-in: speaks HTTP/1.1 only (so that every response has a reason
// phrase), follows redirects between http and https URLs, gives up after
// 30 s without a connection or 60 s without data (ERR_TIMED_OUT), always
// verifies TLS certificates, never asks the client for credentials and
// reuses connections across requests.
class CefURLRequest : public virtual CefBase {
 public:
  typedef cef_urlrequest_status_t Status;
  typedef cef_errorcode_t ErrorCode;

  // Starts `request` (which becomes read-only) on the calling thread, which
  // must be a CEF thread; `request_context` must be null. Returns an empty
  // reference, without ever calling the client, for a request that cannot
  // start: an empty or malformed URL, a scheme other than http or https, or
  // a call from a thread without a task queue. A started request keeps
  // itself, the request and the client alive until OnRequestComplete, which
  // comes exactly once.
  static CefRefPtr<CefURLRequest> Create(
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefURLRequestClient> client,
      CefRefPtr<CefRequestContext> request_context);

  // The request as given to Create; its URL stays the original one after
  // redirects.
  virtual CefRefPtr<CefRequest> GetRequest() = 0;
  virtual CefRefPtr<CefURLRequestClient> GetClient() = 0;
  // UR_IO_PENDING until the end. Any complete HTTP response is UR_SUCCESS,
  // whatever its status; transport failures are UR_FAILED.
  virtual Status GetRequestStatus() = 0;
  // ERR_NONE unless the status is UR_FAILED (or UR_CANCELED: ERR_ABORTED).
  virtual ErrorCode GetRequestError() = 0;
  // The final response (after redirects) once its headers have arrived;
  // empty before. Read-only.
  virtual CefRefPtr<CefResponse> GetResponse() = 0;
  // Stops the request; allowed inside the client's callbacks. No data
  // follows, and OnRequestComplete with UR_CANCELED comes later from the
  // task queue unless the request had completed already.
  virtual void Cancel() = 0;
};

class CefURLRequestClient : public virtual CefBase {
 public:
  virtual void OnRequestComplete(CefRefPtr<CefURLRequest> request) = 0;
  // Bytes of the request body sent so far, of `total`.
  virtual void OnUploadProgress(CefRefPtr<CefURLRequest> request,
                                int64 current,
                                int64 total) = 0;
  // Bytes of the response body received so far, of `total`: the response's
  // Content-Length, -1 when it has none.
  virtual void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                                  int64 current,
                                  int64 total) = 0;
  // The next piece of the response body, never empty. The body of an HTTP
  // error response is delivered as well.
  virtual void OnDownloadData(CefRefPtr<CefURLRequest> request,
                              const void* data,
                              size_t data_length) = 0;
  // Stand-in: never called; a request for credentials reaches the client as
  // the complete 401 or 407 response.
  virtual bool GetAuthCredentials(bool isProxy,
                                  const CefString& host,
                                  int port,
                                  const CefString& realm,
                                  const CefString& scheme,
                                  CefRefPtr<CefAuthCallback> callback) = 0;
};

#endif  // CEF_INCLUDE_CEF_URLREQUEST_H_
