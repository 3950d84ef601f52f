// base::Callback<Sig>: a copyable handle to a bound call, made by base::Bind.
// base::Closure is the argument-less form that tasks carry.

#ifndef CEF_INCLUDE_BASE_CEF_CALLBACK_H_
#define CEF_INCLUDE_BASE_CEF_CALLBACK_H_

#include <utility>

#include "include/base/cef_logging.h"
#include "include/base/cef_ref_counted.h"

namespace base {
namespace internal {

// The shared, thread-safe counted state behind every copy of one callback:
// the functor and the bound arguments. It is destroyed, and the bound
// arguments released, on the thread that drops the last copy.
class BindStateBase : public RefCountedThreadSafe<BindStateBase> {
 protected:
  BindStateBase() = default;
  virtual ~BindStateBase() = default;

 private:
  friend class RefCountedThreadSafe<BindStateBase>;
};

// The state as seen through the callback's unbound signature.
template <typename Sig>
class RunnableState;

template <typename R, typename... Args>
class RunnableState<R(Args...)> : public BindStateBase {
 public:
  virtual R Run(Args... args) const = 0;
};

}  // namespace internal

template <typename Sig>
class Callback;

// Copying shares the bound state; Run may be called any number of times and
// from any thread. Running a null callback is a fatal error.
template <typename R, typename... Args>
class Callback<R(Args...)> {
 public:
  typedef R RunType(Args...);

  Callback() = default;
  explicit Callback(internal::RunnableState<R(Args...)>* state)
      : state_(state) {}

  bool is_null() const { return !state_; }
  // Drops this copy's reference to the bound state.
  void Reset() { state_ = nullptr; }
  // True when both are null or both are copies of one Bind result.
  bool Equals(const Callback& other) const {
    return state_.get() == other.state_.get();
  }

  R Run(Args... args) const {
    CHECK(state_) << "Run of a null callback";
    return state_->Run(std::forward<Args>(args)...);
  }

 private:
  scoped_refptr<internal::RunnableState<R(Args...)>> state_;
};

typedef Callback<void()> Closure;

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_CALLBACK_H_
