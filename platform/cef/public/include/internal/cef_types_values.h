// Enumerations of the value, JSON and Base64 area.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_VALUES_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_VALUES_H_

// The type held by a CefValue or by an entry of a dictionary or list.
typedef enum {
  VTYPE_INVALID = 0,
  VTYPE_NULL,
  VTYPE_BOOL,
  VTYPE_INT,
  VTYPE_DOUBLE,
  VTYPE_STRING,
  VTYPE_BINARY,
  VTYPE_DICTIONARY,
  VTYPE_LIST,
} cef_value_type_t;

// Options for CefParseJSON.
typedef enum {
  // Standard JSON: trailing commas are errors.
  JSON_PARSER_RFC = 0,
  // Accepts one trailing comma at the end of a list or dictionary.
  JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
} cef_json_parser_options_t;

// Error codes reported by CefParseJSONAndReturnError.
typedef enum {
  JSON_NO_ERROR = 0,
  JSON_INVALID_ESCAPE,
  JSON_SYNTAX_ERROR,
  JSON_UNEXPECTED_TOKEN,
  JSON_TRAILING_COMMA,
  JSON_TOO_MUCH_NESTING,
  JSON_UNEXPECTED_DATA_AFTER_ROOT,
  JSON_UNSUPPORTED_ENCODING,
  JSON_UNQUOTED_DICTIONARY_KEY,
  JSON_PARSE_ERROR_COUNT
} cef_json_parser_error_t;

// Option bits for CefWriteJSON.
typedef enum {
  JSON_WRITER_DEFAULT = 0,
  // Binary values are left out instead of failing the write.
  JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
  // Doubles with no fractional part are written without ".0".
  JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
  // Newlines and three-space indentation (see CefWriteJSON).
  JSON_WRITER_PRETTY_PRINT = 1 << 2,
} cef_json_writer_options_t;

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_VALUES_H_
