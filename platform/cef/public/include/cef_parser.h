// JSON reading and writing, and Base64 encoding.

#ifndef CEF_INCLUDE_CEF_PARSER_H_
#define CEF_INCLUDE_CEF_PARSER_H_

#include <cstddef>

#include "include/cef_values.h"
#include "include/internal/cef_mime_types.h"

// Parses `json_string` into a value of any type (the root need not be a
// dictionary or list); returns an empty reference when it is not JSON.
CefRefPtr<CefValue> CefParseJSON(const CefString& json_string,
                                 cef_json_parser_options_t options);

// As CefParseJSON. On failure `error_code_out` gets the reason and
// `error_msg_out` a text of the form "Line: L, column: C, <reason>." (columns
// count UTF-8 bytes from 1). Empty input fails with JSON_UNEXPECTED_TOKEN at
// line 1, column 1.
// Stand-in: a success sets JSON_NO_ERROR and an empty message, where CEF
// leaves both untouched.
//
// The reader accepts what this CEF's reader accepted: "//" and "/* */"
// comments, raw control characters inside strings, and the escapes \v and
// \xHH besides the standard ones. Nesting deeper than 100 containers, a
// \u escape that is a lone surrogate or a noncharacter, and (when the text
// reaches the reader as UTF-8 bytes) invalid UTF-8 inside a string fail; a
// CefString has already turned invalid UTF-8 into U+FFFD. A leading UTF-8
// byte-order mark is skipped; of duplicate keys the last wins. A number too
// large for a double fails with JSON_SYNTAX_ERROR; one too small rounds
// towards 0.
CefRefPtr<CefValue> CefParseJSONAndReturnError(
    const CefString& json_string,
    cef_json_parser_options_t options,
    cef_json_parser_error_t& error_code_out,
    CefString& error_msg_out);

// Writes `node` as JSON: compact by default, laid out with newlines and
// three-space indentation with JSON_WRITER_PRETTY_PRINT (the text then ends
// with a newline). Dictionary keys come in ascending byte order. Returns ""
// when `node` is empty or invalid, or holds a binary value (unless
// JSON_WRITER_OMIT_BINARY_VALUES leaves those out). Doubles that are not
// finite have no JSON form and are written as null.
CefString CefWriteJSON(CefRefPtr<CefValue> node,
                       cef_json_writer_options_t options);

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks); "" for
// size 0.
CefString CefBase64Encode(const void* data, size_t data_size);

#endif  // CEF_INCLUDE_CEF_PARSER_H_
