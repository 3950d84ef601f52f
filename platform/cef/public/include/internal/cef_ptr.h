// CefRefPtr: the smart pointer through which every CEF object is held.

#ifndef CEF_INCLUDE_INTERNAL_CEF_PTR_H_
#define CEF_INCLUDE_INTERNAL_CEF_PTR_H_

#include <cstddef>
#include <utility>

#include "include/base/cef_ref_counted.h"

// Null by default; copying takes a reference; converts from pointers to
// derived classes and implicitly to T*.
template <class T>
class CefRefPtr : public scoped_refptr<T> {
 public:
  typedef scoped_refptr<T> parent;

  CefRefPtr() : parent() {}
  CefRefPtr(std::nullptr_t) : parent() {}
  CefRefPtr(T* p) : parent(p) {}
  CefRefPtr(const CefRefPtr<T>& r) : parent(r) {}
  CefRefPtr(CefRefPtr<T>&& r) noexcept : parent(std::move(r)) {}
  template <typename U>
  CefRefPtr(const CefRefPtr<U>& r) : parent(r.get()) {}
  template <typename U>
  CefRefPtr(CefRefPtr<U>&& r) noexcept : parent(std::move(r)) {}

  CefRefPtr<T>& operator=(T* p) {
    parent::operator=(p);
    return *this;
  }
  CefRefPtr<T>& operator=(const CefRefPtr<T>& r) {
    parent::operator=(r.get());
    return *this;
  }
  CefRefPtr<T>& operator=(CefRefPtr<T>&& r) noexcept {
    parent::operator=(std::move(r));
    return *this;
  }
  template <typename U>
  CefRefPtr<T>& operator=(const CefRefPtr<U>& r) {
    parent::operator=(r.get());
    return *this;
  }
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_PTR_H_
