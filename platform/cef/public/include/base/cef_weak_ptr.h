// base::WeakPtr<T> and base::WeakPtrFactory<T>: pointers that become null
// once the object that handed them out invalidates them (at the latest when
// its factory member is destroyed).

#ifndef CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_
#define CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_

#include <atomic>
#include <cstddef>

#include "include/base/cef_ref_counted.h"

namespace base {
namespace internal {

// Shared between a factory and the weak pointers it handed out. Any thread
// may copy, pass or test a weak pointer; dereferencing one is only sound on
// the thread that invalidates it (the object's own thread), as in CEF.
class WeakReferenceFlag : public RefCountedThreadSafe<WeakReferenceFlag> {
 public:
  bool IsValid() const { return valid_.load(std::memory_order_acquire); }
  void Invalidate() { valid_.store(false, std::memory_order_release); }

 private:
  friend class RefCountedThreadSafe<WeakReferenceFlag>;
  ~WeakReferenceFlag() = default;

  std::atomic<bool> valid_{true};
};

}  // namespace internal

template <typename T>
class WeakPtrFactory;

template <typename T>
class WeakPtr {
 public:
  WeakPtr() = default;
  WeakPtr(std::nullptr_t) {}
  template <typename U>
  WeakPtr(const WeakPtr<U>& other) : flag_(other.flag_), ptr_(other.ptr_) {}

  // Null once invalidated.
  T* get() const { return flag_ && flag_->IsValid() ? ptr_ : nullptr; }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

  void reset() {
    flag_ = nullptr;
    ptr_ = nullptr;
  }
  void Reset() { reset(); }

 private:
  template <typename U>
  friend class WeakPtr;
  friend class WeakPtrFactory<T>;

  WeakPtr(const scoped_refptr<internal::WeakReferenceFlag>& flag, T* ptr)
      : flag_(flag), ptr_(ptr) {}

  scoped_refptr<internal::WeakReferenceFlag> flag_;
  T* ptr_ = nullptr;
};

// Meant as the last member of the class it points to, so that it is destroyed
// (and the weak pointers invalidated) before the other members.
template <typename T>
class WeakPtrFactory {
 public:
  explicit WeakPtrFactory(T* ptr) : ptr_(ptr) {}
  ~WeakPtrFactory() { InvalidateWeakPtrs(); }

  WeakPtr<T> GetWeakPtr() {
    if (!flag_)
      flag_ = new internal::WeakReferenceFlag();
    return WeakPtr<T>(flag_, ptr_);
  }

  // Every weak pointer handed out so far becomes null; later GetWeakPtr
  // calls hand out valid ones again.
  void InvalidateWeakPtrs() {
    if (flag_) {
      flag_->Invalidate();
      flag_ = nullptr;
    }
  }

  // True while a weak pointer handed out since the last invalidation exists.
  bool HasWeakPtrs() const { return flag_ && !flag_->HasOneRef(); }

 private:
  scoped_refptr<internal::WeakReferenceFlag> flag_;
  T* ptr_;

  WeakPtrFactory(const WeakPtrFactory&) = delete;
  WeakPtrFactory& operator=(const WeakPtrFactory&) = delete;
};

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_WEAK_PTR_H_
