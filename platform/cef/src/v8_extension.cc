// Extensions over JavaScriptCore. Each extension gets, in every context, one
// dispatcher function bound to its handler, kept in a fixed property of the
// global object whose name is random per process, so page scripts neither
// meet it by accident nor replace it. Its `native function` declarations
// are rewritten into ordinary, hoisted functions that call the dispatcher
// with their name and actual arguments.

#include "src/v8_extension.h"

#include <random>
#include <regex>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_v8.h"

namespace cef_internal {

namespace {

struct Extension {
  std::string name;
  std::string source;   // rewritten
  std::string binding;  // the dispatcher's property name
  CefRefPtr<CefV8Handler> handler;
};

// RT only.
std::vector<Extension>& Extensions() {
  static auto* extensions = new std::vector<Extension>();
  return *extensions;
}

int g_native_depth = 0;

std::string RandomSuffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string suffix;
  for (int i = 0; i < 24; ++i)
    suffix += "0123456789abcdef"[digit(device)];
  return suffix;
}

// The dispatcher's body: (name, argumentsObject) from a rewritten
// declaration; calls the handler of the extension at `data`.
JSCValue* Dispatch(GPtrArray* parameters, gpointer data) {
  JSCContext* context = jsc_context_get_current();
  const size_t index = GPOINTER_TO_SIZE(data);
  if (!context || index >= Extensions().size() || parameters->len < 2)
    return context ? jsc_value_new_undefined(context) : nullptr;

  std::shared_ptr<V8ContextState> state = FindV8ContextState(context);
  if (!state)
    state = std::make_shared<V8ContextState>(context, nullptr, nullptr);
  JSCValue* name_value = static_cast<JSCValue*>(parameters->pdata[0]);
  JSCValue* arguments = static_cast<JSCValue*>(parameters->pdata[1]);
  char* name = jsc_value_to_string(name_value);
  CefV8ValueList list;
  JSCValue* length = jsc_value_object_get_property(arguments, "length");
  const int count = length ? jsc_value_to_int32(length) : 0;
  if (length)
    g_object_unref(length);
  for (int i = 0; i < count; ++i) {
    JSCValue* argument = jsc_value_object_get_property_at_index(arguments, i);
    list.push_back(WrapJSCValue(argument, state));
    g_object_unref(argument);
  }

  CefRefPtr<CefV8Handler> handler = Extensions()[index].handler;
  CefRefPtr<CefV8Value> retval;
  CefString exception;
  bool handled = false;
  {
    ScopedCurrentContext current(state);
    ++g_native_depth;
    JSCValue* global = jsc_context_get_global_object(context);
    handled =
        handler->Execute(CefString(std::string(name ? name : "")),
                         WrapJSCValue(global, state), list, retval, exception);
    g_object_unref(global);
    --g_native_depth;
  }
  g_free(name);
  if (handled && !exception.empty()) {
    jsc_context_throw(context, exception.ToString().c_str());
    return jsc_value_new_undefined(context);
  }
  if (handled && retval) {
    if (JSCValue* result = ToJSCValue(retval, context))
      return result;
  }
  return jsc_value_new_undefined(context);
}

}  // namespace

std::string RewriteNativeDeclarations(const std::string& source,
                                      const std::string& binding) {
  static const std::regex declaration(
      R"(native\s+function\s+([A-Za-z_$][A-Za-z0-9_$]*)\s*\(([^)]*)\)\s*;)");
  return std::regex_replace(
      source, declaration,
      "function $1($2) { return " + binding + "(\"$1\", arguments); }");
}

void InstallExtensions(const std::shared_ptr<V8ContextState>& state) {
  JSCContext* context = state->context;
  std::vector<Extension>& extensions = Extensions();
  for (size_t i = 0; i < extensions.size(); ++i) {
    const Extension& extension = extensions[i];
    JSCException* outer = TakeException(context);
    JSCValue* dispatcher = jsc_value_new_function_variadic(
        context, nullptr, G_CALLBACK(Dispatch), GSIZE_TO_POINTER(i), nullptr,
        JSC_TYPE_VALUE);
    // Neither writable, enumerable nor configurable. A document whose window
    // is reused (an initial empty document replaced by one of its origin)
    // keeps the first one: the second definition fails and is dropped.
    JSCValue* global = jsc_context_get_global_object(context);
    jsc_value_object_define_property_data(global, extension.binding.c_str(),
                                          static_cast<JSCValuePropertyFlags>(0),
                                          dispatcher);
    g_object_unref(global);
    g_object_unref(dispatcher);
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
  extension.source = cef_internal::RewriteNativeDeclarations(
      javascript_code.ToString(), extension.binding);
  extension.handler = handler;
  extensions.push_back(std::move(extension));
  return true;
}
