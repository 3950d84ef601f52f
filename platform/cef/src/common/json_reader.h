// The JSON reader behind CefParseJSON, working on UTF-8 bytes. See
// include/cef_parser.h for what it accepts and how it reports errors.

#ifndef CEF_SRC_COMMON_JSON_READER_H_
#define CEF_SRC_COMMON_JSON_READER_H_

#include <memory>
#include <string>

#include "include/internal/cef_types.h"
#include "src/common/values_node.h"

namespace cef_internal {

struct JsonReadResult {
  // Null on failure.
  std::unique_ptr<cef_values::Node> root;
  cef_json_parser_error_t error = JSON_NO_ERROR;
  // "Line: L, column: C, <reason>" on failure, else empty.
  std::string message;
};

// `options` is a combination of cef_json_parser_options_t bits.
JsonReadResult ReadJson(const std::string& utf8, int options);

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_JSON_READER_H_
