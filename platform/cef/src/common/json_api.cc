// The public JSON functions of include/cef_parser.h over the reader and
// writer.

#include "include/cef_parser.h"
#include "src/common/json_reader.h"
#include "src/common/json_writer.h"
#include "src/common/values_impl.h"

using cef_values::Node;

CefRefPtr<CefValue> CefParseJSON(const CefString& json_string,
                                 cef_json_parser_options_t options) {
  // The error details are dropped here, so a null result is the caller's only sign of failure.
  cef_json_parser_error_t code;
  CefString message;
  return CefParseJSONAndReturnError(json_string, options, code, message);
}

CefRefPtr<CefValue> CefParseJSONAndReturnError(
    const CefString& json_string,
    cef_json_parser_options_t options,
    cef_json_parser_error_t& error_code_out,
    CefString& error_msg_out) {
  cef_internal::JsonReadResult result =
      cef_internal::ReadJson(json_string.ToString(), options);
  // Both outputs are written before the root is checked, so success too overwrites whatever an
  // earlier call left in them.
  error_code_out = result.error;
  error_msg_out = result.message;
  if (!result.root)
    return nullptr;
  // Ownership of the tree moves from the result into the new value, so result.root must not be
  // used afterwards.
  return new CefValueImpl(
      cef_values::NodeRef::Owning(std::move(result.root), false));
}

CefString CefWriteJSON(CefRefPtr<CefValue> node,
                       cef_json_writer_options_t options) {
  // An empty string stands for both failures, no node to write and a writer error; partial output
  // in `json` is discarded.
  const Node* root = cef_values::NodeOf<CefValueImpl>(node);
  if (!root)
    return CefString();
  std::string json;
  if (!cef_internal::WriteJson(*root, options, &json))
    return CefString();
  return CefString(json);
}
