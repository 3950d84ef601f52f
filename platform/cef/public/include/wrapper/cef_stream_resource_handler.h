// A resource handler that answers with the bytes of a stream.

#ifndef CEF_INCLUDE_WRAPPER_CEF_STREAM_RESOURCE_HANDLER_H_
#define CEF_INCLUDE_WRAPPER_CEF_STREAM_RESOURCE_HANDLER_H_

#include <memory>

#include "include/cef_resource_handler.h"
#include "include/cef_response.h"
#include "include/cef_stream.h"

// Answers with the given status, MIME type and headers, an unknown length
// (-1) and the body read from `stream` to its end. A stream whose MayBlock()
// is false is read synchronously in ReadResponse; one that may block is read
// on the FILE thread, and ReadResponse continues through its callback.
class CefStreamResourceHandler : public CefResourceHandler {
 public:
  // Status 200, status text "OK", no extra headers.
  CefStreamResourceHandler(const CefString& mime_type,
                           CefRefPtr<CefStreamReader> stream);
  CefStreamResourceHandler(int status_code,
                           const CefString& status_text,
                           const CefString& mime_type,
                           CefResponse::HeaderMap header_map,
                           CefRefPtr<CefStreamReader> stream);
  ~CefStreamResourceHandler() override;

  // CefResourceHandler methods:
  bool ProcessRequest(CefRefPtr<CefRequest> request,
                      CefRefPtr<CefCallback> callback) override;
  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64& response_length,
                          CefString& redirectUrl) override;
  bool ReadResponse(void* data_out,
                    int bytes_to_read,
                    int& bytes_read,
                    CefRefPtr<CefCallback> callback) override;
  void Cancel() override;

 private:
  // Bytes read ahead on the FILE thread for a stream that may block.
  class Buffer;

  const int status_code_;
  const CefString status_text_;
  const CefString mime_type_;
  const CefResponse::HeaderMap header_map_;
  const CefRefPtr<CefStreamReader> stream_;
  const bool read_on_file_thread_;
  // Shared with the FILE-thread reads; null for synchronous streams.
  std::shared_ptr<Buffer> buffer_;

  IMPLEMENT_REFCOUNTING(CefStreamResourceHandler);
  CefStreamResourceHandler(const CefStreamResourceHandler&) = delete;
  CefStreamResourceHandler& operator=(const CefStreamResourceHandler&) = delete;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_STREAM_RESOURCE_HANDLER_H_
