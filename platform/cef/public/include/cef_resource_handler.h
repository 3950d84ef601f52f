// A resource handler produces the response to one resource request. The page
// loader drives it on the IO thread: ProcessRequest, then GetResponseHeaders
// once, then ReadResponse until it reports the end; Cancel when the load
// stops early.

#ifndef CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
#define CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_callback.h"
#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/internal/cef_types.h"
#include "include/internal/cef_types_resource.h"

class CefResourceHandler : public virtual CefBase {
 public:
  // Starts handling. Returns true and calls `callback->Continue()` (now or
  // later, from any thread) once the response headers are known, or
  // `callback->Cancel()` to fail the load. Returning false cancels the load.
  virtual bool ProcessRequest(CefRefPtr<CefRequest> request,
                              CefRefPtr<CefCallback> callback) = 0;

  // Fills in the response. `response_length` is the body size, or -1 when it
  // is not known (the body then ends when ReadResponse reports false).
  // A non-empty `redirectUrl` sends the load to that URL instead.
  virtual void GetResponseHeaders(CefRefPtr<CefResponse> response,
                                  int64& response_length,
                                  CefString& redirectUrl) = 0;

  // Copies up to `bytes_to_read` bytes to `data_out`. Returns true with
  // `bytes_read` > 0 when data was copied; true with `bytes_read` == 0 when
  // the data will come later (then `callback->Continue()` asks again); false
  // at the end of the body.
  virtual bool ReadResponse(void* data_out,
                            int bytes_to_read,
                            int& bytes_read,
                            CefRefPtr<CefCallback> callback) = 0;

  virtual bool CanGetCookie(const CefCookie& /*cookie*/) { return true; }
  virtual bool CanSetCookie(const CefCookie& /*cookie*/) { return true; }

  // The load stopped before the body ended.
  virtual void Cancel() = 0;
};

#endif  // CEF_INCLUDE_CEF_RESOURCE_HANDLER_H_
