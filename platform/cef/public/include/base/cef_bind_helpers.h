// Wrappers that change how base::Bind holds an argument.

#ifndef CEF_INCLUDE_BASE_CEF_BIND_HELPERS_H_
#define CEF_INCLUDE_BASE_CEF_BIND_HELPERS_H_

namespace base {
namespace internal {

template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* o) : ptr_(o) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

}  // namespace internal

// Binds a pointer without taking a reference, even when it is the receiver of
// a method of a reference-counted class. The caller guarantees the object
// outlives every run of the callback.
template <typename T>
inline internal::UnretainedWrapper<T> Unretained(T* o) {
  return internal::UnretainedWrapper<T>(o);
}

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_BIND_HELPERS_H_
