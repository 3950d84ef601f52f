#include "src/common/request_impl.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

std::atomic<uint64> g_next_identifier{1};

}  // namespace

// static
CefRefPtr<CefRequest> CefRequest::Create() {
  return new CefRequestImpl();
}

CefRequestImpl::CefRequestImpl()
    : identifier_(g_next_identifier.fetch_add(1)), method_("GET") {}

void CefRequestImpl::SetReadOnly() {
  CefRefPtr<CefPostData> post_data;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    read_only_ = true;
    post_data = post_data_;
  }
  // Our own post data is frozen with the request; data of another kind is
  // not ours to change.
  if (auto* impl = dynamic_cast<CefPostDataImpl*>(post_data.get()))
    impl->SetReadOnly();
}

bool CefRequestImpl::IsReadOnly() {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

CefString CefRequestImpl::GetURL() {
  std::lock_guard<std::mutex> lock(mutex_);
  return url_;
}

void CefRequestImpl::SetURL(const CefString& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!read_only_)
    url_ = url;
}

CefString CefRequestImpl::GetMethod() {
  std::lock_guard<std::mutex> lock(mutex_);
  return method_;
}

void CefRequestImpl::SetMethod(const CefString& method) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!read_only_)
    method_ = method;
}

CefRefPtr<CefPostData> CefRequestImpl::GetPostData() {
  std::lock_guard<std::mutex> lock(mutex_);
  return post_data_;
}

void CefRequestImpl::SetPostData(CefRefPtr<CefPostData> postData) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!read_only_)
    post_data_ = postData;
}

void CefRequestImpl::GetHeaderMap(HeaderMap& headerMap) {
  std::lock_guard<std::mutex> lock(mutex_);
  headerMap = headers_;
}

void CefRequestImpl::SetHeaderMap(const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!read_only_)
    headers_ = headerMap;
}

void CefRequestImpl::Set(const CefString& url,
                         const CefString& method,
                         CefRefPtr<CefPostData> postData,
                         const HeaderMap& headerMap) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_)
    return;
  url_ = url;
  method_ = method;
  post_data_ = postData;
  headers_ = headerMap;
}

int CefRequestImpl::GetFlags() {
  std::lock_guard<std::mutex> lock(mutex_);
  return flags_;
}

void CefRequestImpl::SetFlags(int flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!read_only_)
    flags_ = flags;
}

uint64 CefRequestImpl::GetIdentifier() {
  return identifier_;
}

// static
CefRefPtr<CefPostData> CefPostData::Create() {
  return new CefPostDataImpl();
}

void CefPostDataImpl::SetReadOnly() {
  ElementVector elements;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    read_only_ = true;
    elements = elements_;
  }
  for (const auto& element : elements) {
    if (auto* impl = dynamic_cast<CefPostDataElementImpl*>(element.get()))
      impl->SetReadOnly();
  }
}

bool CefPostDataImpl::IsReadOnly() {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

size_t CefPostDataImpl::GetElementCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return elements_.size();
}

void CefPostDataImpl::GetElements(ElementVector& elements) {
  std::lock_guard<std::mutex> lock(mutex_);
  elements = elements_;
}

bool CefPostDataImpl::RemoveElement(CefRefPtr<CefPostDataElement> element) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_)
    return false;
  auto it = std::find(elements_.begin(), elements_.end(), element);
  if (it == elements_.end())
    return false;
  elements_.erase(it);
  return true;
}

bool CefPostDataImpl::AddElement(CefRefPtr<CefPostDataElement> element) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_ || !element)
    return false;
  // An element is held once.
  if (std::find(elements_.begin(), elements_.end(), element) !=
      elements_.end()) {
    return false;
  }
  elements_.push_back(element);
  return true;
}

void CefPostDataImpl::RemoveElements() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!read_only_)
    elements_.clear();
}

// static
CefRefPtr<CefPostDataElement> CefPostDataElement::Create() {
  return new CefPostDataElementImpl();
}

void CefPostDataElementImpl::SetReadOnly() {
  std::lock_guard<std::mutex> lock(mutex_);
  read_only_ = true;
}

bool CefPostDataElementImpl::IsReadOnly() {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

void CefPostDataElementImpl::SetToEmpty() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_)
    return;
  type_ = PDE_TYPE_EMPTY;
  bytes_.clear();
  file_.clear();
}

void CefPostDataElementImpl::SetToFile(const CefString& fileName) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_)
    return;
  type_ = PDE_TYPE_FILE;
  bytes_.clear();
  file_ = fileName;
}

void CefPostDataElementImpl::SetToBytes(size_t size, const void* bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_)
    return;
  type_ = PDE_TYPE_BYTES;
  const char* begin = static_cast<const char*>(bytes);
  bytes_.assign(begin, bytes ? begin + size : begin);
  file_.clear();
}

cef_postdataelement_type_t CefPostDataElementImpl::GetType() {
  std::lock_guard<std::mutex> lock(mutex_);
  return type_;
}

CefString CefPostDataElementImpl::GetFile() {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_;
}

size_t CefPostDataElementImpl::GetBytesCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bytes_.size();
}

size_t CefPostDataElementImpl::GetBytes(size_t size, void* bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = std::min(size, bytes_.size());
  if (n > 0)
    memcpy(bytes, bytes_.data(), n);
  return n;
}
