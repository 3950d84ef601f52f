// base::Bind: makes a base::Callback from a function, a static or member
// function, or a callable object, and some of its leading arguments.
//
// How a bound value is held (CEF's rules):
// - the receiver of a method, given as a raw pointer to a reference-counted
//   class (one with AddRef and Release), is counted: the callback holds a
//   reference for as long as it exists;
// - CefRefPtr and scoped_refptr values, receivers or arguments, are held;
// - a raw pointer bound as a plain argument is never counted;
// - base::Unretained(p) is never counted, as receiver or argument;
// - a base::WeakPtr receiver makes the call do nothing once it has been
//   invalidated (only for methods that return void);
// - everything else is copied (or moved) into the callback.
// Bound values are released with the callback's state, on the thread that
// drops its last copy. Running passes the bound values first, then the
// call-time arguments.

#ifndef CEF_INCLUDE_BASE_CEF_BIND_H_
#define CEF_INCLUDE_BASE_CEF_BIND_H_

#include <cstddef>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "include/base/cef_bind_helpers.h"
#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"
#include "include/base/cef_weak_ptr.h"

namespace base {
namespace internal {

// The call signature of a functor; methods take their receiver first.
template <typename F, typename = void>
struct FunctorTraits;

template <typename R, typename... P>
struct FunctorTraits<R (*)(P...)> {
  typedef R RunType(P...);
  static constexpr bool kIsMethod = false;
};

template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...)> {
  typedef R RunType(C*, P...);
  static constexpr bool kIsMethod = true;
};

template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...) const> {
  typedef R RunType(const C*, P...);
  static constexpr bool kIsMethod = true;
};

// noexcept functions bind like the others.
template <typename R, typename... P>
struct FunctorTraits<R (*)(P...) noexcept> : FunctorTraits<R (*)(P...)> {};
template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...) noexcept> : FunctorTraits<R (C::*)(P...)> {
};
template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...) const noexcept>
    : FunctorTraits<R (C::*)(P...) const> {};

template <typename Sig>
struct CallOperatorSignature;
template <typename R, typename C, typename... P>
struct CallOperatorSignature<R (C::*)(P...)> {
  typedef R RunType(P...);
};
template <typename R, typename C, typename... P>
struct CallOperatorSignature<R (C::*)(P...) const> {
  typedef R RunType(P...);
};
template <typename R, typename C, typename... P>
struct CallOperatorSignature<R (C::*)(P...) noexcept> {
  typedef R RunType(P...);
};
template <typename R, typename C, typename... P>
struct CallOperatorSignature<R (C::*)(P...) const noexcept> {
  typedef R RunType(P...);
};

// Lambdas and other objects with one, non-template operator().
template <typename F>
struct FunctorTraits<F, std::void_t<decltype(&F::operator())>> {
  typedef
      typename CallOperatorSignature<decltype(&F::operator())>::RunType RunType;
  static constexpr bool kIsMethod = false;
};

// A callback can be bound again, with more of its arguments.
template <typename R, typename... P>
struct FunctorTraits<Callback<R(P...)>> {
  typedef R RunType(P...);
  static constexpr bool kIsMethod = false;
};

template <typename F, typename... A>
decltype(auto) InvokeFunctor(const F& functor, A&&... args) {
  return std::invoke(functor, std::forward<A>(args)...);
}
template <typename R, typename... P, typename... A>
R InvokeFunctor(const Callback<R(P...)>& callback, A&&... args) {
  return callback.Run(std::forward<A>(args)...);
}

// The signature left once the first K parameters are bound.
template <size_t K, typename Sig, typename Seq>
struct DropParamsImpl;
template <size_t K, typename R, typename... P, size_t... I>
struct DropParamsImpl<K, R(P...), std::index_sequence<I...>> {
  typedef R Type(std::tuple_element_t<K + I, std::tuple<P...>>...);
};

template <size_t K, typename Sig>
struct DropParams;
template <size_t K, typename R, typename... P>
struct DropParams<K, R(P...)> {
  static_assert(K <= sizeof...(P),
                "more arguments bound than the function takes");
  typedef typename DropParamsImpl<
      K,
      R(P...),
      std::make_index_sequence<(K <= sizeof...(P) ? sizeof...(P) - K : 0)>>::
      Type Type;
};

template <typename T, typename = void>
struct IsRefCounted : std::false_type {};
template <typename T>
struct IsRefCounted<T,
                    std::void_t<decltype(std::declval<T*>()->AddRef()),
                                decltype(std::declval<T*>()->Release())>>
    : std::true_type {};

// How a receiver is stored: a raw pointer to a counted class becomes a
// counted reference; anything else is stored as given.
template <typename T>
struct ReceiverStorage {
  typedef T Type;
};
template <typename T>
struct ReceiverStorage<T*> {
  typedef std::conditional_t<IsRefCounted<T>::value, scoped_refptr<T>, T*> Type;
};

template <typename T>
struct IsWeakPtr : std::false_type {};
template <typename T>
struct IsWeakPtr<WeakPtr<T>> : std::true_type {};

// Bound values as the function sees them.
template <typename T>
const T& Unwrap(const T& value) {
  return value;
}
template <typename T>
T* Unwrap(const UnretainedWrapper<T>& value) {
  return value.get();
}

// Receivers as pointers.
template <typename T>
T* ReceiverPointer(T* p) {
  return p;
}
template <typename T>
T* ReceiverPointer(const UnretainedWrapper<T>& p) {
  return p.get();
}
template <typename T>
T* ReceiverPointer(const scoped_refptr<T>& p) {
  return p.get();
}
template <typename T>
T* ReceiverPointer(const WeakPtr<T>& p) {
  return p.get();
}

template <typename Functor, typename UnboundSig, typename... Stored>
class BindState;

template <typename Functor, typename R, typename... Args, typename... Stored>
class BindState<Functor, R(Args...), Stored...>
    : public RunnableState<R(Args...)> {
 public:
  template <typename... Bound>
  explicit BindState(Functor functor, Bound&&... bound)
      : functor_(std::move(functor)), bound_(std::forward<Bound>(bound)...) {}

  R Run(Args... args) const override {
    return Invoke(std::index_sequence_for<Stored...>(),
                  std::forward<Args>(args)...);
  }

 private:
  static constexpr bool kIsMethod = FunctorTraits<Functor>::kIsMethod;

  static constexpr size_t kAfterReceiver = sizeof...(Stored) > 0
                                               ? sizeof...(Stored) - 1
                                               : 0;

  template <size_t... I>
  R Invoke(std::index_sequence<I...>, Args&&... args) const {
    if constexpr (kIsMethod) {
      return InvokeMethod(std::make_index_sequence<kAfterReceiver>(),
                          std::forward<Args>(args)...);
    } else {
      return InvokeFunctor(functor_, Unwrap(std::get<I>(bound_))...,
                           std::forward<Args>(args)...);
    }
  }

  // The receiver is bound value 0; I indexes the values after it.
  template <size_t... I>
  R InvokeMethod(std::index_sequence<I...>, Args&&... args) const {
    const auto& receiver = std::get<0>(bound_);
    if constexpr (IsWeakPtr<
                      std::tuple_element_t<0, std::tuple<Stored...>>>::value) {
      static_assert(std::is_void<R>::value,
                    "weak receivers are only for methods that return void");
      if (!receiver)
        return;
    }
    return std::invoke(functor_, ReceiverPointer(receiver),
                       Unwrap(std::get<I + 1>(bound_))...,
                       std::forward<Args>(args)...);
  }

  Functor functor_;
  std::tuple<Stored...> bound_;
};

template <bool IsMethod, size_t Index, typename T>
struct StorageFor {
  typedef std::decay_t<T> Type;
};
template <typename T>
struct StorageFor<true, 0, T> {
  typedef typename ReceiverStorage<std::decay_t<T>>::Type Type;
};

template <typename Functor, typename Seq, typename... Bound>
struct BindTypes;
template <typename Functor, size_t... I, typename... Bound>
struct BindTypes<Functor, std::index_sequence<I...>, Bound...> {
  typedef FunctorTraits<Functor> Traits;
  typedef typename DropParams<sizeof...(Bound), typename Traits::RunType>::Type
      UnboundRunType;
  typedef BindState<Functor,
                    UnboundRunType,
                    typename StorageFor<Traits::kIsMethod, I, Bound>::Type...>
      State;
};

}  // namespace internal

template <typename Functor, typename... Bound>
Callback<typename internal::BindTypes<std::decay_t<Functor>,
                                      std::index_sequence_for<Bound...>,
                                      Bound...>::UnboundRunType>
Bind(Functor&& functor, Bound&&... bound) {
  typedef internal::BindTypes<std::decay_t<Functor>,
                              std::index_sequence_for<Bound...>, Bound...>
      Types;
  static_assert(!Types::Traits::kIsMethod || sizeof...(Bound) > 0,
                "a method needs its receiver bound");
  typedef Callback<typename Types::UnboundRunType> Result;
  return Result(new typename Types::State(std::forward<Functor>(functor),
                                          std::forward<Bound>(bound)...));
}

}  // namespace base

#endif  // CEF_INCLUDE_BASE_CEF_BIND_H_
