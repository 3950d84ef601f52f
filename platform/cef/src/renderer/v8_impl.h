// Stand-in internals of the V8 API over JavaScriptCore's GLib API: the state
// of a context, the stack of current contexts, and the wrapping of engine
// values. Renderer main thread (RT) only; no locks.

#ifndef CEF_SRC_RENDERER_V8_IMPL_H_
#define CEF_SRC_RENDERER_V8_IMPL_H_

#include <jsc/jsc.h>

#include <memory>

#include "include/cef_v8.h"

namespace cef_internal {

// One JavaScript context (one document), shared by every CefV8Context object
// made for it; identity of the state is identity of the context. Holds a
// reference to the engine's context for as long as any wrapper or value
// holds the state, so handles stay safe after the release.
struct V8ContextState {
  V8ContextState(JSCContext* context,
                 CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame);
  ~V8ContextState();
  V8ContextState(const V8ContextState&) = delete;
  V8ContextState& operator=(const V8ContextState&) = delete;

  JSCContext* const context;
  const CefRefPtr<CefBrowser> browser;
  const CefRefPtr<CefFrame> frame;
  // False once the context was released; `releasing` is set while
  // OnContextReleased runs for it.
  bool valid = true;
  bool releasing = false;
  // Helpers made before any of the document's scripts ran, so that the
  // document cannot change what they do: f(v) tells whether v is a Date;
  // f(fn, receiver, argsArray) applies fn.
  JSCValue* is_date = nullptr;
  JSCValue* apply = nullptr;
  // f(s) gives s with each lone UTF-16 surrogate replaced by U+FFFD (s
  // itself when it has none): the engine's UTF-8 conversion stops at such a
  // unit. f(o) of `keys` gives o's enumerable keys (inherited ones
  // included), each made well-formed the same way and followed by the key
  // itself when that differs (else null); f(o, k) of `get` reads o[k].
  JSCValue* well_formed = nullptr;
  JSCValue* keys = nullptr;
  JSCValue* get = nullptr;
  // f() gives the URLs of the documents of the frames above this one,
  // nearest first; a frame of another origin, which this document may not
  // read, ends the list as "".
  JSCValue* ancestors = nullptr;
  // The global object and undefined, held for the state's life: the engine
  // hands out the live wrapper of a value again, so that each native call's
  // receiver and each undefined result costs a reference, not a new wrapper.
  JSCValue* global = nullptr;
  JSCValue* undefined = nullptr;
};

// Makes the state of a new context and lists it as live (RT). `browser`
// and `frame` may be null (a context without a document, in tests).
std::shared_ptr<V8ContextState> CreateV8ContextState(
    JSCContext* context,
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame);
// The live state of `context`, or null.
std::shared_ptr<V8ContextState> FindV8ContextState(JSCContext* context);
// Ends the state's life: it is no longer live and reads as invalid.
void InvalidateV8ContextState(const std::shared_ptr<V8ContextState>& state);

CefRefPtr<CefV8Context> WrapV8Context(std::shared_ptr<V8ContextState> state);
std::shared_ptr<V8ContextState> StateOf(CefRefPtr<CefV8Context> context);

// Makes `state` the current context while the object lives; used around a
// native handler's call.
class ScopedCurrentContext {
 public:
  explicit ScopedCurrentContext(std::shared_ptr<V8ContextState> state);
  ~ScopedCurrentContext();
  ScopedCurrentContext(const ScopedCurrentContext&) = delete;
  ScopedCurrentContext& operator=(const ScopedCurrentContext&) = delete;
};

// The innermost current context's state, or null.
std::shared_ptr<V8ContextState> CurrentV8ContextState();

// Wraps an engine value (a new reference is taken), classifying numbers as
// V8 does. `state` is the context the value belongs to (may be null).
CefRefPtr<CefV8Value> WrapJSCValue(JSCValue* value,
                                   std::shared_ptr<V8ContextState> state);
// The engine value of `value` for use in `context` (a new reference), or
// null when `value` is empty or invalid.
JSCValue* ToJSCValue(CefRefPtr<CefV8Value> value, JSCContext* context);

// Takes the exception pending on `context`, if any, off it: returns it (a
// new reference) or null. Used to keep an outer exception out of an inner
// call's way.
JSCException* TakeException(JSCContext* context);

}  // namespace cef_internal

#endif  // CEF_SRC_RENDERER_V8_IMPL_H_
