// The stand-in's CefRequest, CefPostData and CefPostDataElement, for the
// URL request code that reads and freezes them.

#ifndef CEF_SRC_COMMON_REQUEST_IMPL_H_
#define CEF_SRC_COMMON_REQUEST_IMPL_H_

#include <mutex>
#include <string>
#include <vector>

#include "include/cef_request.h"

// All three are safe to use from any thread. Once read-only, setters change
// nothing.
class CefRequestImpl : public CefRequest {
 public:
  CefRequestImpl();

  // Freezes the request, its post data and their elements.
  void SetReadOnly();

  // CefRequest methods:
  bool IsReadOnly() override;
  CefString GetURL() override;
  void SetURL(const CefString& url) override;
  CefString GetMethod() override;
  void SetMethod(const CefString& method) override;
  CefRefPtr<CefPostData> GetPostData() override;
  void SetPostData(CefRefPtr<CefPostData> postData) override;
  void GetHeaderMap(HeaderMap& headerMap) override;
  void SetHeaderMap(const HeaderMap& headerMap) override;
  void Set(const CefString& url,
           const CefString& method,
           CefRefPtr<CefPostData> postData,
           const HeaderMap& headerMap) override;
  int GetFlags() override;
  void SetFlags(int flags) override;
  uint64 GetIdentifier() override;

 private:
  std::mutex mutex_;
  const uint64 identifier_;
  bool read_only_ = false;
  CefString url_;
  CefString method_;
  CefRefPtr<CefPostData> post_data_;
  HeaderMap headers_;
  int flags_ = 0;

  IMPLEMENT_REFCOUNTING(CefRequestImpl);
};

class CefPostDataImpl : public CefPostData {
 public:
  void SetReadOnly();

  // CefPostData methods:
  bool IsReadOnly() override;
  size_t GetElementCount() override;
  void GetElements(ElementVector& elements) override;
  bool RemoveElement(CefRefPtr<CefPostDataElement> element) override;
  bool AddElement(CefRefPtr<CefPostDataElement> element) override;
  void RemoveElements() override;

 private:
  std::mutex mutex_;
  bool read_only_ = false;
  ElementVector elements_;

  IMPLEMENT_REFCOUNTING(CefPostDataImpl);
};

class CefPostDataElementImpl : public CefPostDataElement {
 public:
  void SetReadOnly();

  // CefPostDataElement methods:
  bool IsReadOnly() override;
  void SetToEmpty() override;
  void SetToFile(const CefString& fileName) override;
  void SetToBytes(size_t size, const void* bytes) override;
  cef_postdataelement_type_t GetType() override;
  CefString GetFile() override;
  size_t GetBytesCount() override;
  size_t GetBytes(size_t size, void* bytes) override;

 private:
  std::mutex mutex_;
  bool read_only_ = false;
  cef_postdataelement_type_t type_ = PDE_TYPE_EMPTY;
  std::vector<char> bytes_;
  CefString file_;

  IMPLEMENT_REFCOUNTING(CefPostDataElementImpl);
};

#endif  // CEF_SRC_COMMON_REQUEST_IMPL_H_
