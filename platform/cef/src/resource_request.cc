// The requests the page loader carries: a CefRequest with a process-wide
// unique identifier, which the resource manager keys its handlers by.

#include <atomic>

#include "src/resource_loader.h"
#include "src/url_canon.h"

namespace cef_internal {

namespace {

// Starts at 1, so 0 is never handed out at the start of the process. The atomic increment gives
// two requests made at the same moment on different threads different values.
std::atomic<uint64> g_next_identifier{1};

// Forwards to a plain request and adds the identifier.
class ResourceRequest : public CefRequest {
 public:
  explicit ResourceRequest(CefRefPtr<CefRequest> inner)
      : inner_(inner), identifier_(g_next_identifier.fetch_add(1)) {}

  // CefRequest methods:
  bool IsReadOnly() override { return inner_->IsReadOnly(); }
  CefString GetURL() override { return inner_->GetURL(); }
  void SetURL(const CefString& url) override { inner_->SetURL(url); }
  CefString GetMethod() override { return inner_->GetMethod(); }
  void SetMethod(const CefString& method) override {
    inner_->SetMethod(method);
  }
  CefRefPtr<CefPostData> GetPostData() override {
    return inner_->GetPostData();
  }
  void SetPostData(CefRefPtr<CefPostData> post_data) override {
    inner_->SetPostData(post_data);
  }
  void GetHeaderMap(HeaderMap& header_map) override {
    inner_->GetHeaderMap(header_map);
  }
  void SetHeaderMap(const HeaderMap& header_map) override {
    inner_->SetHeaderMap(header_map);
  }
  void Set(const CefString& url,
           const CefString& method,
           CefRefPtr<CefPostData> post_data,
           const HeaderMap& header_map) override {
    inner_->Set(url, method, post_data, header_map);
  }
  int GetFlags() override { return inner_->GetFlags(); }
  void SetFlags(int flags) override { inner_->SetFlags(flags); }
  // Answers with the wrapper's own number instead of asking the inner request. CefResourceManager
  // stores a handler under this value in Finish and looks it up again in GetResourceHandler, so it
  // has to stay the same for the object's whole life, even after SetURL or Set.
  uint64 GetIdentifier() override { return identifier_; }

 private:
  const CefRefPtr<CefRequest> inner_;
  const uint64 identifier_;

  IMPLEMENT_REFCOUNTING(ResourceRequest);
};

}  // namespace

CefRefPtr<CefRequest> CreateResourceRequest(
    const std::string& url,
    const std::string& method,
    const CefRequest::HeaderMap& headers) {
  std::string canonical;
  // A URL that cannot be canonicalised, or comes out empty, yields a null request, so callers must
  // check the result before using it.
  if (!CanonicalizeUrl(url, &canonical) || canonical.empty())
    return nullptr;
  CefRefPtr<CefRequest> request = new ResourceRequest(CefRequest::Create());
  // The fragment is cut from the canonical form, not from the caller's text. Set passes through
  // the wrapper to the inner request.
  request->Set(StripUrlFragment(canonical), method.empty() ? "GET" : method,
               nullptr, headers);
  return request;
}

}  // namespace cef_internal
