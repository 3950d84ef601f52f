// Extensions over JavaScriptCore. Each `native function` declaration of an
// extension gets, in every context, a native function bound to the
// extension's handler and the declared name. The rewritten declarations are
// ordinary, hoisted functions that reach it through one binding per
// extension, kept in a fixed property of the global object whose name is
// random per process, so page scripts neither meet it by accident nor
// replace it. The binding passes the actual arguments on with the engine's
// own Reflect.apply, taken before any page script ran.

#include "src/renderer/v8_extension.h"

#include <algorithm>
#include <deque>
#include <random>
#include <regex>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_v8.h"

namespace cef_internal {

namespace {

// A declared native function: the extension it belongs to and its name.
struct NativeFunction {
  size_t extension;
  CefString name;
};

struct Extension {
  std::string name;
  std::string source;   // rewritten
  std::string binding;  // the binding's property name
  CefRefPtr<CefV8Handler> handler;
  // By the index the rewritten declarations pass to the binding.
  std::vector<const NativeFunction*> natives;
};

// RT only.
std::vector<Extension>& Extensions() {
  static auto* extensions = new std::vector<Extension>();
  return *extensions;
}

// Never moved, so that engine functions may point at their entry.
std::deque<NativeFunction>& NativeFunctions() {
  static auto* natives = new std::deque<NativeFunction>();
  return *natives;
}

// Makes f(natives) -> binding, where binding(k, args) calls natives[k] with
// the elements of args.
const char kBinderSource[] =
    "(function(apply) {"
    "  return function(natives) {"
    "    return function(k, args) { return apply(natives[k], void 0, args); };"
    "  };"
    "})(Reflect.apply)";

int g_native_depth = 0;

std::string RandomSuffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string suffix;
  for (int i = 0; i < 24; ++i)
    suffix += "0123456789abcdef"[digit(device)];
  return suffix;
}

// The body of every native function: calls the handler of the extension of
// the NativeFunction at `data` with the call's arguments.
JSCValue* Dispatch(GPtrArray* parameters, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  if (!context)
    return nullptr;
  const NativeFunction* native = static_cast<const NativeFunction*>(data);
  std::shared_ptr<V8ContextState> state = FindV8ContextState(context);
  if (!state)
    state = std::make_shared<V8ContextState>(context, nullptr, nullptr);
  CefV8ValueList list;
  list.reserve(parameters->len);
  for (guint i = 0; i < parameters->len; ++i)
    list.push_back(
        WrapJSCValue(static_cast<JSCValue*>(parameters->pdata[i]), state));

  CefRefPtr<CefV8Handler> handler = Extensions()[native->extension].handler;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  bool handled = false;
  {
    ScopedCurrentContext current(state);
    ++g_native_depth;
    handled = handler->Execute(native->name, WrapJSCValue(state->global, state),
                               list, retval, exception);
    --g_native_depth;
  }
  if (handled && !exception.empty()) {
    jsc_context_throw(context, exception.ToString().c_str());
  } else if (handled && retval) {
    if (JSCValue* result = ToJSCValue(retval, context))
      return result;
  }
  return JSC_VALUE(g_object_ref(state->undefined));
}

// The binding of `extension` in `state`'s context, or null when it cannot be
// made.
JSCValue* MakeBinding(const std::shared_ptr<V8ContextState>& state,
                      const Extension& extension) {
  JSCContext* context = state->context;
  JSCValue* binder = jsc_context_evaluate(context, kBinderSource, -1);
  if (JSCException* failed = TakeException(context)) {
    g_object_unref(failed);
    g_clear_object(&binder);
    return nullptr;
  }
  GPtrArray* functions = g_ptr_array_new_with_free_func(g_object_unref);
  for (const NativeFunction* native : extension.natives) {
    g_ptr_array_add(functions, jsc_value_new_function_variadic(
                                   context, nullptr, G_CALLBACK(Dispatch),
                                   const_cast<NativeFunction*>(native), nullptr,
                                   JSC_TYPE_VALUE));
  }
  JSCValue* natives = jsc_value_new_array_from_garray(context, functions);
  g_ptr_array_unref(functions);
  JSCValue* binding =
      jsc_value_function_call(binder, JSC_TYPE_VALUE, natives, G_TYPE_NONE);
  g_object_unref(natives);
  g_object_unref(binder);
  if (JSCException* failed = TakeException(context)) {
    g_object_unref(failed);
    g_clear_object(&binding);
  }
  return binding;
}

}  // namespace

std::string RewriteNativeDeclarations(const std::string& source,
                                      const std::string& binding,
                                      std::vector<std::string>* names) {
  static const std::regex declaration(
      R"(native\s+function\s+([A-Za-z_$][A-Za-z0-9_$]*)\s*\(([^)]*)\)\s*;)");
  std::string rewritten;
  auto copied = source.cbegin();
  for (std::sregex_iterator it(source.begin(), source.end(), declaration), end;
       it != end; ++it) {
    const std::smatch& match = *it;
    const std::string name = match.str(1);
    auto known = std::find(names->begin(), names->end(), name);
    const size_t index = known - names->begin();
    if (known == names->end())
      names->push_back(name);
    rewritten.append(copied, match[0].first);
    rewritten += "function " + name + "(" + match.str(2) + ") { return " +
                 binding + "(" + std::to_string(index) + ", arguments); }";
    copied = match[0].second;
  }
  rewritten.append(copied, source.cend());
  return rewritten;
}

void InstallExtensions(const std::shared_ptr<V8ContextState>& state) {
  JSCContext* context = state->context;
  std::vector<Extension>& extensions = Extensions();
  for (size_t i = 0; i < extensions.size(); ++i) {
    const Extension& extension = extensions[i];
    JSCException* outer = TakeException(context);
    // Neither writable, enumerable nor configurable. A document whose window
    // is reused (an initial empty document replaced by one of its origin)
    // keeps the first one: the second definition fails and is dropped.
    if (JSCValue* binding = MakeBinding(state, extension)) {
      jsc_value_object_define_property_data(
          state->global, extension.binding.c_str(),
          static_cast<JSCValuePropertyFlags>(0), binding);
      g_object_unref(binding);
    } else {
      LOG(ERROR) << "Extension " << extension.name << " has no binding";
    }
    if (JSCException* redefined = TakeException(context))
      g_object_unref(redefined);
    JSCValue* result = jsc_context_evaluate_with_source_uri(
        context, extension.source.c_str(),
        static_cast<gssize>(extension.source.size()), extension.name.c_str(),
        1);
    g_clear_object(&result);
    if (JSCException* failed = TakeException(context)) {
      LOG(ERROR) << "Extension " << extension.name
                 << " failed: " << jsc_exception_get_message(failed);
      g_object_unref(failed);
    }
    if (outer) {
      jsc_context_throw_exception(context, outer);
      g_object_unref(outer);
    }
  }
}

int NativeCallDepth() {
  return g_native_depth;
}

}  // namespace cef_internal

bool CefRegisterExtension(const CefString& extension_name,
                          const CefString& javascript_code,
                          CefRefPtr<CefV8Handler> handler) {
  if (extension_name.empty() || !handler)
    return false;
  static const std::string suffix = cef_internal::RandomSuffix();
  auto& extensions = cef_internal::Extensions();
  cef_internal::Extension extension;
  extension.name = extension_name.ToString();
  extension.binding =
      "__cef_native_" + std::to_string(extensions.size()) + "_" + suffix;
  std::vector<std::string> names;
  extension.source = cef_internal::RewriteNativeDeclarations(
      javascript_code.ToString(), extension.binding, &names);
  extension.handler = handler;
  auto& natives = cef_internal::NativeFunctions();
  for (const std::string& name : names) {
    natives.push_back({extensions.size(), CefString(name)});
    extension.natives.push_back(&natives.back());
  }
  extensions.push_back(std::move(extension));
  return true;
}
