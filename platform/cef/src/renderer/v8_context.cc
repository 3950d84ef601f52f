// Contexts: the state shared by a document's CefV8Context objects, the live
// contexts by engine context, and the stack of current contexts.

#include <map>
#include <vector>

#include "include/base/cef_logging.h"
#include "src/renderer/v8_impl.h"

namespace cef_internal {

namespace {

// Both RT only.
std::map<JSCContext*, std::shared_ptr<V8ContextState>>& LiveStates() {
  // Allocated once and not deleted, so no destructor runs at process exit. The key is a bare
  // pointer, but the state stored beside it holds a reference to that context, so the address
  // cannot be reused while its entry stands.
  static auto* states =
      new std::map<JSCContext*, std::shared_ptr<V8ContextState>>();
  return *states;
}

// The entries share ownership, so a state on the stack survives being invalidated or dropped from
// LiveStates while a call is still inside it.
std::vector<std::shared_ptr<V8ContextState>>& CurrentStack() {
  static auto* stack = new std::vector<std::shared_ptr<V8ContextState>>();
  return *stack;
}

// Evaluates a helper's source in `context`; null (and an error logged) when
// it fails.
JSCValue* MakeHelper(JSCContext* context, const char* source) {
  // An exception already pending would be mistaken below for a failure of the helper, so it is set
  // aside first and thrown again at the end.
  JSCException* outer = TakeException(context);
  JSCValue* helper = jsc_context_evaluate(context, source, -1);
  if (JSCException* failed = TakeException(context)) {
    LOG(ERROR) << "A context helper failed: "
               << jsc_exception_get_message(failed);
    g_object_unref(failed);
    // A failed evaluation may still have handed out a value; clearing it makes null the one sign
    // of failure that callers test.
    g_clear_object(&helper);
  }
  if (outer) {
    jsc_context_throw_exception(context, outer);
    g_object_unref(outer);
  }
  return helper;
}

// The helpers take the engine's own functions before any page script can
// replace them.
const char kIsDateSource[] =
    "(function(getTime) {"
    "  return function(v) { try { getTime(v); return true; }"
    "                       catch (e) { return false; } };"
    "})(Function.prototype.call.bind(Date.prototype.getTime))";
// For example "a", a lone U+D800, "b" becomes "a", U+FFFD, "b". In an engine without these two
// methods the helper is still made but throws when called, and StringOf then falls back to the
// unrepaired text.
const char kWellFormedSource[] =
    "(function(apply, isWellFormed, toWellFormed) {"
    "  return function(s) {"
    "    return apply(isWellFormed, s, []) ? s : apply(toWellFormed, s, []);"
    "  };"
    "})(Reflect.apply, String.prototype.isWellFormed,"
    "   String.prototype.toWellFormed)";
// The keys are stored by definition, not assignment, so that no setter of
// the page's on Array.prototype sees them. Each key comes as a pair: its
// well-formed text, and the key itself when that differs (else null), by
// which its value is read.
const char kKeysSource[] =
    "(function(apply, define, isWellFormed, toWellFormed) {"
    "  function put(keys, n, value) {"
    "    define(keys, n, {__proto__: null, value: value, writable: true,"
    "                     enumerable: true, configurable: true});"
    "  }"
    "  return function(o) {"
    "    var keys = [], n = 0;"
    "    for (var k in o) {"
    "      var well = apply(isWellFormed, k, []);"
    "      put(keys, n++, well ? k : apply(toWellFormed, k, []));"
    "      put(keys, n++, well ? null : k);"
    "    }"
    "    return keys;"
    "  };"
    "})(Reflect.apply, Object.defineProperty, String.prototype.isWellFormed,"
    "   String.prototype.toWellFormed)";
// f(o, k) reads o[k], the page's getters included.
const char kGetSource[] =
    "(function(get) { return function(o, k) { return get(o, k); }; })"
    "(Reflect.get)";
// Only `parent`, `location` and `href` of frames are read, the last two
// unforgeable; a frame of another origin throws at its address.
const char kAncestorsSource[] =
    "(function(self) {"
    "  return function() {"
    "    var urls = [], w = self;"
    "    try {"
    "      while (w.parent !== w) {"
    "        w = w.parent;"
    "        urls[urls.length] = '' + w.location.href;"
    "      }"
    "    } catch (e) {"
    "      urls[urls.length] = '';"
    "    }"
    "    return urls;"
    "  };"
    "})(this)";
// Needed for calls with an explicit receiver: the engine's own call function, used directly,
// passes an undefined one.
const char kApplySource[] =
    "(function(apply) {"
    "  return function(f, t, a) { return apply(f, t, a); };"
    "})(Reflect.apply)";

// A thin handle: several may exist for one context, so everything that must be shared or compared
// lives in the state.
class CefV8ContextImpl : public CefV8Context {
 public:
  explicit CefV8ContextImpl(std::shared_ptr<V8ContextState> state)
      : state_(std::move(state)) {}

  const std::shared_ptr<V8ContextState>& state() const { return state_; }

  // CefV8Context methods:
  bool IsValid() override { return state_->valid; }
  CefRefPtr<CefBrowser> GetBrowser() override {
    // The state keeps its browser and frame after release, so validity has to be tested here to
    // hide them.
    return state_->valid ? state_->browser : nullptr;
  }
  CefRefPtr<CefFrame> GetFrame() override {
    return state_->valid ? state_->frame : nullptr;
  }
  CefRefPtr<CefV8Value> GetGlobal() override {
    if (!state_->valid)
      return nullptr;
    return WrapJSCValue(state_->global, state_);
  }
  bool Enter() override {
    // Entering does not test validity; with a released state on top, CreateObject and CreateArray
    // give null. Entering the same context twice takes two exits.
    CurrentStack().push_back(state_);
    return true;
  }
  bool Exit() override {
    auto& stack = CurrentStack();
    // Only the innermost context can be left. After A and B are entered, A's Exit returns false
    // and changes nothing until B has exited.
    if (stack.empty() || stack.back() != state_)
      return false;
    stack.pop_back();
    return true;
  }
  bool IsSame(CefRefPtr<CefV8Context> that) override {
    std::shared_ptr<V8ContextState> other = StateOf(that);
    return other && other == state_;
  }

 private:
  const std::shared_ptr<V8ContextState> state_;
  IMPLEMENT_REFCOUNTING(CefV8ContextImpl);
};

}  // namespace

V8ContextState::V8ContextState(JSCContext* context_arg,
                               CefRefPtr<CefBrowser> browser_arg,
                               CefRefPtr<CefFrame> frame_arg)
    : context(JSC_CONTEXT(g_object_ref(context_arg))),
      browser(browser_arg),
      frame(frame_arg) {
  // A helper that could not be made stays null, and its users test for that: GetKeys, for one,
  // falls back to the engine's own enumeration.
  is_date = MakeHelper(context, kIsDateSource);
  apply = MakeHelper(context, kApplySource);
  well_formed = MakeHelper(context, kWellFormedSource);
  keys = MakeHelper(context, kKeysSource);
  get = MakeHelper(context, kGetSource);
  ancestors = MakeHelper(context, kAncestorsSource);
  global = jsc_context_get_global_object(context);
  undefined = jsc_value_new_undefined(context);
}

V8ContextState::~V8ContextState() {
  g_clear_object(&is_date);
  g_clear_object(&apply);
  g_clear_object(&well_formed);
  g_clear_object(&keys);
  g_clear_object(&get);
  g_clear_object(&ancestors);
  g_clear_object(&global);
  g_clear_object(&undefined);
  // The context goes last, after the values that were made in it.
  g_object_unref(context);
}

std::shared_ptr<V8ContextState> CreateV8ContextState(
    JSCContext* context,
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame) {
  auto state = std::make_shared<V8ContextState>(context, browser, frame);
  auto& live = LiveStates();
  // A context can get a second state when its window is reused for another document. The earlier
  // state is marked invalid first, so handles still holding it stop working instead of acting on
  // the new document.
  auto old = live.find(context);
  if (old != live.end())
    old->second->valid = false;
  live[context] = state;
  return state;
}

std::shared_ptr<V8ContextState> FindV8ContextState(JSCContext* context) {
  auto& live = LiveStates();
  auto it = live.find(context);
  return it == live.end() ? nullptr : it->second;
}

void InvalidateV8ContextState(const std::shared_ptr<V8ContextState>& state) {
  if (!state)
    return;
  state->valid = false;
  auto& live = LiveStates();
  auto it = live.find(state->context);
  // The entry may already belong to a successor: if state B replaced A for this context,
  // invalidating A must leave B listed.
  if (it != live.end() && it->second == state)
    live.erase(it);
}

CefRefPtr<CefV8Context> WrapV8Context(std::shared_ptr<V8ContextState> state) {
  if (!state)
    return nullptr;
  return new CefV8ContextImpl(std::move(state));
}

std::shared_ptr<V8ContextState> StateOf(CefRefPtr<CefV8Context> context) {
  if (!context)
    return nullptr;
  // The cast is unchecked, so the object must be one that WrapV8Context made.
  return static_cast<CefV8ContextImpl*>(context.get())->state();
}

ScopedCurrentContext::ScopedCurrentContext(
    std::shared_ptr<V8ContextState> state) {
  CurrentStack().push_back(std::move(state));
}

ScopedCurrentContext::~ScopedCurrentContext() {
  // Pops without comparing, so Enter and Exit calls made during the scope must balance by its end.
  CurrentStack().pop_back();
}

std::shared_ptr<V8ContextState> CurrentV8ContextState() {
  auto& stack = CurrentStack();
  return stack.empty() ? nullptr : stack.back();
}

JSCException* TakeException(JSCContext* context) {
  JSCException* exception = jsc_context_get_exception(context);
  if (!exception)
    return nullptr;
  // The engine lends this pointer, and clearing may drop the last reference to it, so ours is
  // taken first. The caller must release it.
  g_object_ref(exception);
  jsc_context_clear_exception(context);
  return exception;
}

}  // namespace cef_internal

// static
CefRefPtr<CefV8Context> CefV8Context::GetCurrentContext() {
  // Each call makes a new wrapper, so two results are compared with IsSame, not by pointer.
  return cef_internal::WrapV8Context(cef_internal::CurrentV8ContextState());
}

// static
bool CefV8Context::InContext() {
  return cef_internal::CurrentV8ContextState() != nullptr;
}
