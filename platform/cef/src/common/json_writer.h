// The JSON writer behind CefWriteJSON. See include/cef_parser.h for the
// output format.

#ifndef CEF_SRC_COMMON_JSON_WRITER_H_
#define CEF_SRC_COMMON_JSON_WRITER_H_

#include <string>

#include "src/common/values_node.h"

namespace cef_internal {

// Appends `node` as JSON to `out`; `options` is a combination of
// cef_json_writer_options_t bits. Returns false when a binary value was met
// without JSON_WRITER_OMIT_BINARY_VALUES (the output is then incomplete).
bool WriteJson(const cef_values::Node& node, int options, std::string* out);

// A double as the writer lays it out: the shortest digits that read back
// as the same value, in fixed notation or, for magnitudes below 1e-4 or when
// fixed notation would end in more than five zeros, as d[.ddd]e±XX; ".0" is
// added when the text has neither "." nor "e". Not for non-finite values.
std::string FormatJsonDouble(double value);

// Appends `text` (UTF-16) as a quoted JSON string.
void AppendJsonString(const std::u16string& text, std::string* out);

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_JSON_WRITER_H_
