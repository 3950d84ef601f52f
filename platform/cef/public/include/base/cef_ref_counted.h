// Reference-counting helpers of CEF's wrapper library: scoped_refptr and the
// thread-safe intrusive count that CEF's own classes and our stand-in's
// thread-safe objects use.

#ifndef CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_
#define CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_

#include <atomic>
#include <cstddef>
#include <utility>

namespace base {

// An intrusive thread-safe count. AddRef is a relaxed increment; Release is a
// decrement with a full barrier so that the last owner sees every write made
// through the other references before it deletes the object.
class AtomicRefCount {
 public:
  void Increment() const { count_.fetch_add(1, std::memory_order_relaxed); }
  // Returns true when the count dropped to zero.
  bool Decrement() const {
    return count_.fetch_sub(1, std::memory_order_acq_rel) == 1;
  }
  bool IsOne() const { return count_.load(std::memory_order_acquire) == 1; }
  bool IsZero() const { return count_.load(std::memory_order_acquire) == 0; }

 private:
  mutable std::atomic<int> count_{0};
};

template <class T, typename Traits>
class RefCountedThreadSafe;

// Deletes the object with plain delete once the last reference is gone.
template <typename T>
struct DefaultRefCountedThreadSafeTraits {
  static void Destruct(const T* x) {
    RefCountedThreadSafe<T, DefaultRefCountedThreadSafeTraits>::DeleteInternal(
        x);
  }
};

// Base for classes whose lifetime is shared between threads. Traits::Destruct
// decides where and how the object is deleted (CefDeleteOnIOThread posts the
// deletion to the IO thread).
template <class T, typename Traits = DefaultRefCountedThreadSafeTraits<T>>
class RefCountedThreadSafe {
 public:
  void AddRef() const { ref_count_.Increment(); }
  void Release() const {
    if (ref_count_.Decrement())
      Traits::Destruct(static_cast<const T*>(this));
  }
  bool HasOneRef() const { return ref_count_.IsOne(); }

 protected:
  RefCountedThreadSafe() = default;
  ~RefCountedThreadSafe() = default;

 private:
  friend struct DefaultRefCountedThreadSafeTraits<T>;
  template <typename, typename>
  friend class RefCountedThreadSafe;
  static void DeleteInternal(const T* x) { delete x; }

  AtomicRefCount ref_count_;

  RefCountedThreadSafe(const RefCountedThreadSafe&) = delete;
  RefCountedThreadSafe& operator=(const RefCountedThreadSafe&) = delete;
};

}  // namespace base

// A smart pointer to an intrusively counted object: copying takes a
// reference, destruction and reassignment drop the old one.
template <class T>
class scoped_refptr {
 public:
  typedef T element_type;

  scoped_refptr() : ptr_(nullptr) {}
  scoped_refptr(std::nullptr_t) : ptr_(nullptr) {}
  scoped_refptr(T* p) : ptr_(p) {
    if (ptr_)
      ptr_->AddRef();
  }
  scoped_refptr(const scoped_refptr<T>& r) : scoped_refptr(r.ptr_) {}
  template <typename U>
  scoped_refptr(const scoped_refptr<U>& r) : scoped_refptr(r.get()) {}
  scoped_refptr(scoped_refptr<T>&& r) noexcept : ptr_(r.ptr_) {
    r.ptr_ = nullptr;
  }
  template <typename U>
  scoped_refptr(scoped_refptr<U>&& r) noexcept : ptr_(r.release_internal()) {}

  ~scoped_refptr() {
    if (ptr_)
      ptr_->Release();
  }

  T* get() const { return ptr_; }
  operator T*() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  T* operator->() const { return ptr_; }

  scoped_refptr<T>& operator=(T* p) {
    // AddRef first so that self-assignment works.
    if (p)
      p->AddRef();
    T* old = ptr_;
    ptr_ = p;
    if (old)
      old->Release();
    return *this;
  }
  // Safe for self-assignment: the raw-pointer assignment above takes the new
  // reference before it drops the old one.
  // NOLINTNEXTLINE(bugprone-unhandled-self-assignment)
  scoped_refptr<T>& operator=(const scoped_refptr<T>& r) {
    return *this = r.ptr_;
  }
  template <typename U>
  scoped_refptr<T>& operator=(const scoped_refptr<U>& r) {
    return *this = r.get();
  }
  scoped_refptr<T>& operator=(scoped_refptr<T>&& r) noexcept {
    scoped_refptr<T>(std::move(r)).swap(*this);
    return *this;
  }
  template <typename U>
  scoped_refptr<T>& operator=(scoped_refptr<U>&& r) noexcept {
    scoped_refptr<T>(std::move(r)).swap(*this);
    return *this;
  }

  void swap(T** pp) {
    T* p = ptr_;
    ptr_ = *pp;
    *pp = p;
  }
  void swap(scoped_refptr<T>& r) { swap(&r.ptr_); }

  // Gives up ownership without dropping the reference; used by the converting
  // move constructor.
  T* release_internal() {
    T* p = ptr_;
    ptr_ = nullptr;
    return p;
  }

 protected:
  T* ptr_;
};

template <typename T>
scoped_refptr<T> make_scoped_refptr(T* t) {
  return scoped_refptr<T>(t);
}

#endif  // CEF_INCLUDE_BASE_CEF_REF_COUNTED_H_
