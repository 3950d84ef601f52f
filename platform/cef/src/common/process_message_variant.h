// Stand-in internals: the engine user message a process message travels in,
// for both processes. The message's parameters are the codec's bytes as one
// byte array ("ay").

#ifndef CEF_SRC_COMMON_PROCESS_MESSAGE_VARIANT_H_
#define CEF_SRC_COMMON_PROCESS_MESSAGE_VARIANT_H_

#include <glib.h>

#include <string>

namespace cef_internal {

// The engine name of user messages that carry a process message.
constexpr char kProcessMessageName[] = "cef.process_message";
// A navigation question to the renderer ("(ssub)": URL, method, navigation
// type, redirect) and its answer (a boolean, true to cancel).
constexpr char kBeforeNavigationName[] = "cef.before_navigation";

// A floating "ay" variant that takes `bytes` over without copying them.
inline GVariant* NewBytesVariant(std::string bytes) {
  auto* owned = new std::string(std::move(bytes));
  return g_variant_new_from_data(
      G_VARIANT_TYPE_BYTESTRING, owned->data(), owned->size(), TRUE,
      [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
}

// The bytes of an "ay" variant; false for any other type.
inline bool BytesOfVariant(GVariant* variant, const void** data, size_t* size) {
  if (!variant || !g_variant_is_of_type(variant, G_VARIANT_TYPE_BYTESTRING))
    return false;
  gsize length = 0;
  *data = g_variant_get_fixed_array(variant, &length, 1);
  *size = length;
  return true;
}

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_PROCESS_MESSAGE_VARIANT_H_
