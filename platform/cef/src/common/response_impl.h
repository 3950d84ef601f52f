// The stand-in's CefResponse, for the URL request code that fills and
// freezes it.

#ifndef CEF_SRC_COMMON_RESPONSE_IMPL_H_
#define CEF_SRC_COMMON_RESPONSE_IMPL_H_

#include <mutex>

#include "include/cef_response.h"

// Safe to use from any thread. Once read-only, setters change nothing.
class CefResponseImpl : public CefResponse {
 public:
  void SetReadOnly();

  // CefResponse methods:
  bool IsReadOnly() override;
  int GetStatus() override;
  void SetStatus(int status) override;
  CefString GetStatusText() override;
  void SetStatusText(const CefString& statusText) override;
  CefString GetMimeType() override;
  void SetMimeType(const CefString& mimeType) override;
  CefString GetHeader(const CefString& name) override;
  void GetHeaderMap(HeaderMap& headerMap) override;
  void SetHeaderMap(const HeaderMap& headerMap) override;

 private:
  std::mutex mutex_;
  bool read_only_ = false;
  int status_ = 0;
  CefString status_text_;
  CefString mime_type_;
  HeaderMap headers_;

  IMPLEMENT_REFCOUNTING(CefResponseImpl);
};

#endif  // CEF_SRC_COMMON_RESPONSE_IMPL_H_
