#include <string>

#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "src/common/json_reader.h"

namespace {

// Nested(2) gives "[[]]", so depth is the number of containers open at the deepest point.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// Used to nest dictionaries without closing them, since the reader must stop at the limit before
// it misses the closing braces.
std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += text;
  return out;
}

// Each text must fail with one code and position. A trailing comma is reported at the closing
// bracket: in "[1,]" that is column 4. A malformed number such as "[01]" is reported where it
// starts, column 2. A leading byte order mark does not count as a column.
TEST(JsonReaderTest, ErrorCodesAndMessages) {
  struct Case {
    std::string json;
    cef_json_parser_error_t code;
    std::string message;
  } cases[] = {
      {"[1,]", JSON_TRAILING_COMMA,
       "Line: 1, column: 4, Trailing comma not allowed."},
      {"{\"a\": 1,}", JSON_TRAILING_COMMA,
       "Line: 1, column: 9, Trailing comma not allowed."},
      // On every line but the first the columns are one larger, as the
      // reference reader's are.
      {"[1,\n  2,\n]", JSON_TRAILING_COMMA,
       "Line: 3, column: 2, Trailing comma not allowed."},
      {"{\r\n\"a\":\r\n[1,]}", JSON_TRAILING_COMMA,
       "Line: 3, column: 5, Trailing comma not allowed."},
      {"[\n0,\n1,\n2,\n3,4,5,6 7,\n8,\n9\n]", JSON_SYNTAX_ERROR,
       "Line: 5, column: 10, Syntax error."},
      {"", JSON_UNEXPECTED_TOKEN, "Line: 1, column: 1, Unexpected token."},
      {"  ", JSON_UNEXPECTED_TOKEN, "Line: 1, column: 3, Unexpected token."},
      {"[", JSON_UNEXPECTED_TOKEN, "Line: 1, column: 2, Unexpected token."},
      {"[1,,2]", JSON_UNEXPECTED_TOKEN,
       "Line: 1, column: 4, Unexpected token."},
      {".5", JSON_UNEXPECTED_TOKEN, "Line: 1, column: 1, Unexpected token."},
      {"[+1]", JSON_UNEXPECTED_TOKEN, "Line: 1, column: 2, Unexpected token."},
      {"'a'", JSON_UNEXPECTED_TOKEN, "Line: 1, column: 1, Unexpected token."},
      {"[1 2]", JSON_SYNTAX_ERROR, "Line: 1, column: 4, Syntax error."},
      {"[1", JSON_SYNTAX_ERROR, "Line: 1, column: 3, Syntax error."},
      {"1 2", JSON_SYNTAX_ERROR, "Line: 1, column: 3, Syntax error."},
      {"{\"a\" 1}", JSON_SYNTAX_ERROR, "Line: 1, column: 6, Syntax error."},
      {"{\"a\":1 \"b\":2}", JSON_SYNTAX_ERROR,
       "Line: 1, column: 8, Syntax error."},
      {"\"abc", JSON_SYNTAX_ERROR, "Line: 1, column: 5, Syntax error."},
      {"nul", JSON_SYNTAX_ERROR, "Line: 1, column: 1, Syntax error."},
      {"[tru]", JSON_SYNTAX_ERROR, "Line: 1, column: 2, Syntax error."},
      {"[01]", JSON_SYNTAX_ERROR, "Line: 1, column: 2, Syntax error."},
      {"-", JSON_SYNTAX_ERROR, "Line: 1, column: 1, Syntax error."},
      {"[1.]", JSON_SYNTAX_ERROR, "Line: 1, column: 2, Syntax error."},
      {"1e", JSON_SYNTAX_ERROR, "Line: 1, column: 1, Syntax error."},
      {"1x", JSON_SYNTAX_ERROR, "Line: 1, column: 2, Syntax error."},
      {"1e400", JSON_SYNTAX_ERROR, "Line: 1, column: 1, Syntax error."},
      {"{a: 1}", JSON_UNQUOTED_DICTIONARY_KEY,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"{", JSON_UNQUOTED_DICTIONARY_KEY,
       "Line: 1, column: 2, Dictionary keys must be quoted."},
      {"{\"a\":1, 2:3}", JSON_UNQUOTED_DICTIONARY_KEY,
       "Line: 1, column: 9, Dictionary keys must be quoted."},
      // An escape fails at the character after its backslash.
      {"[\"xxx\\q\"]", JSON_INVALID_ESCAPE,
       "Line: 1, column: 7, Invalid escape sequence."},
      {"\"\\q\"", JSON_INVALID_ESCAPE,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"[\"ab\\u12\"]", JSON_INVALID_ESCAPE,
       "Line: 1, column: 6, Invalid escape sequence."},
      {"\"\\uD800\"", JSON_INVALID_ESCAPE,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"\"\\uDC00\\uD800\"", JSON_INVALID_ESCAPE,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"\"\\uD800\\u0041\"", JSON_INVALID_ESCAPE,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"\"\\uFFFF\"", JSON_INVALID_ESCAPE,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"\"\\x4\"", JSON_INVALID_ESCAPE,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"\"\\", JSON_INVALID_ESCAPE,
       "Line: 1, column: 3, Invalid escape sequence."},
      {"[1,\n\"\\q\"]", JSON_INVALID_ESCAPE,
       "Line: 2, column: 4, Invalid escape sequence."},
      {"[1] x", JSON_UNEXPECTED_DATA_AFTER_ROOT,
       "Line: 1, column: 5, Unexpected data after root element."},
      {"truex", JSON_UNEXPECTED_DATA_AFTER_ROOT,
       "Line: 1, column: 5, Unexpected data after root element."},
      {"{}\n}", JSON_UNEXPECTED_DATA_AFTER_ROOT,
       "Line: 2, column: 2, Unexpected data after root element."},
      // The hundredth container is one too many.
      {Nested(101), JSON_TOO_MUCH_NESTING,
       "Line: 1, column: 100, Too much nesting."},
      {Nested(100), JSON_TOO_MUCH_NESTING,
       "Line: 1, column: 100, Too much nesting."},
      {"[" + Repeated("{\"a\":", 99), JSON_TOO_MUCH_NESTING,
       "Line: 1, column: 492, Too much nesting."},
      {"\n" + Nested(100), JSON_TOO_MUCH_NESTING,
       "Line: 2, column: 101, Too much nesting."},
      {"\xEF\xBB\xBF[1,]", JSON_TRAILING_COMMA,
       "Line: 1, column: 4, Trailing comma not allowed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // No case expects this starting value, so a reader that fails without setting the code is
    // caught.
    cef_json_parser_error_t code = JSON_NO_ERROR;
    CefString message;
    EXPECT_EQ(nullptr, CefParseJSONAndReturnError(c.json, JSON_PARSER_RFC, code,
                                                  message));
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.message, message.ToString());
    // The call without error output must reject the same text.
    EXPECT_EQ(nullptr, CefParseJSON(c.json, JSON_PARSER_RFC));
  }
}

TEST(JsonReaderTest, InvalidUtf8InsideStrings) {
  struct Case {
    std::string json;
    // Just the position, which points at the first bad sequence: in the first case the quote is
    // column 1, "a" is 2 and the bad byte is 3. The fixed rest of the message is added in the
    // check below.
    std::string message;
  } cases[] = {
      {"\"a\xFF\"", "Line: 1, column: 3, "},
      {"[\"\xC3\"]", "Line: 1, column: 3, "},
      {"\"\xED\xA0\x80\"", "Line: 1, column: 2, "},  // An encoded surrogate.
      {"\"\xEF\xBF\xBF\"", "Line: 1, column: 2, "},  // U+FFFF.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Takes the bytes as they are, which is how this error can be reached.
    cef_internal::JsonReadResult result =
        cef_internal::ReadJson(c.json, JSON_PARSER_RFC);
    EXPECT_FALSE(result.root);
    EXPECT_EQ(JSON_UNSUPPORTED_ENCODING, result.error);
    EXPECT_EQ(c.message + "Unsupported encoding. JSON must be UTF-8.",
              result.message);
  }
  // Through a CefString the bytes have already become U+FFFD.
  CefRefPtr<CefValue> value = CefParseJSON("\"a\xFF\"", JSON_PARSER_RFC);
  ASSERT_TRUE(value);
  EXPECT_EQ("a\xEF\xBF\xBD", value->GetString().ToString());
}

// The type depends on the spelling and the range. "42" is an int, but "1.0" and "1e2" are doubles
// although their values are whole. 2147483648 is one above the largest int and becomes a double
// instead of wrapping. A tiny number such as 1e-400 becomes 0, whereas 1e400 in the error table is
// refused.
TEST(JsonReaderTest, NumbersAreIntsOnlyWhenIntegralAndInRange) {
  struct Case {
    const char* json;
    cef_value_type_t type;
    // A double holds every 32-bit int exactly, so one field serves both types.
    double value;
  } cases[] = {
      {"0", VTYPE_INT, 0},
      {"-0", VTYPE_INT, 0},
      {"42", VTYPE_INT, 42},
      {"2147483647", VTYPE_INT, 2147483647.0},
      {"-2147483648", VTYPE_INT, -2147483648.0},
      {"2147483648", VTYPE_DOUBLE, 2147483648.0},
      {"-2147483649", VTYPE_DOUBLE, -2147483649.0},
      {"12345678901234567890", VTYPE_DOUBLE, 12345678901234567890.0},
      {"1.0", VTYPE_DOUBLE, 1.0},
      {"-0.0", VTYPE_DOUBLE, 0.0},
      {"1e2", VTYPE_DOUBLE, 100.0},
      {"1E+2", VTYPE_DOUBLE, 100.0},
      {"-1.5e-3", VTYPE_DOUBLE, -0.0015},
      {"0.1", VTYPE_DOUBLE, 0.1},
      {"1e-400", VTYPE_DOUBLE, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    CefRefPtr<CefValue> value = CefParseJSON(c.json, JSON_PARSER_RFC);
    ASSERT_TRUE(value);
    EXPECT_EQ(c.type, value->GetType());
    if (c.type == VTYPE_INT) {
      EXPECT_EQ(static_cast<int>(c.value), value->GetInt());
      // The getters do not convert: asking an int value for a double gives 0, and the other way
      // round.
      EXPECT_EQ(0.0, value->GetDouble());
    } else {
      // -0.0 equals 0.0 in this comparison, so the sign of zero is not checked.
      EXPECT_EQ(c.value, value->GetDouble());
      EXPECT_EQ(0, value->GetInt());
    }
  }
}

// Besides the standard escapes, \v and the two-digit \x form are accepted, so \x41 gives "A". The
// surrogate pair D83D DE00 must combine into the single character U+1F600, which is four bytes in
// UTF-8.
TEST(JsonReaderTest, StringEscapes) {
  struct Case {
    std::string json;
    std::string utf8;
  } cases[] = {
      {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\v\"", "\"\\/\b\f\n\r\t\v"},
      {"\"\\u00e9\\u00E9\"", "\xC3\xA9\xC3\xA9"},
      {"\"\\u0000\"", std::string(1, '\0')},
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
      {"\"\\x41\\x7e\"", "A~"},
      {"\"\xC3\xA9\xF0\x9F\x98\x80\"", "\xC3\xA9\xF0\x9F\x98\x80"},
      {"\"tab\there\"", "tab\there"},  // Raw control characters pass.
      {"\"\"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    CefRefPtr<CefValue> value = CefParseJSON(c.json, JSON_PARSER_RFC);
    ASSERT_TRUE(value);
    EXPECT_EQ(VTYPE_STRING, value->GetType());
    EXPECT_EQ(c.utf8, value->GetString().ToString());
  }
}

// Any type may be the root, not just a container. Comments and a leading byte order mark are
// accepted even with JSON_PARSER_RFC. 99 levels is the deepest nesting that passes; the error
// table shows 100 failing.
TEST(JsonReaderTest, DocumentsOfEveryShape) {
  struct Case {
    std::string json;
    cef_value_type_t type;
  } cases[] = {
      {"{}", VTYPE_DICTIONARY},
      {"[]", VTYPE_LIST},
      {"\"text\"", VTYPE_STRING},
      {"null", VTYPE_NULL},
      {" true ", VTYPE_BOOL},
      {"\xEF\xBB\xBF{}", VTYPE_DICTIONARY},
      {"/* lead */ [1, // one\n 2] // tail", VTYPE_LIST},
      {Nested(99), VTYPE_LIST},
  };
  for (const Case& c : cases) {
    // Cut to 20 characters because the deeply nested case is 198 characters long.
    SCOPED_TRACE(c.json.substr(0, 20));
    // Both outputs start with wrong values, so a successful parse has to reset them to no error
    // and an empty message.
    cef_json_parser_error_t code = JSON_TOO_MUCH_NESTING;
    CefString message("stale");
    CefRefPtr<CefValue> value =
        CefParseJSONAndReturnError(c.json, JSON_PARSER_RFC, code, message);
    ASSERT_TRUE(value);
    EXPECT_EQ(c.type, value->GetType());
    EXPECT_EQ(JSON_NO_ERROR, code);
    EXPECT_TRUE(message.empty());
  }
}

TEST(JsonReaderTest, DictionariesKeepLiteralKeysAndTheLastDuplicate) {
  CefRefPtr<CefValue> value = CefParseJSON(
      "{\"objects\": {\"icons/a.png\": {\"size\": 5}, \"1.9.2\": 1},"
      " \"k\": 1, \"k\": \"second\", \"list\": [1, 2.5, null, {}]}",
      JSON_PARSER_RFC);
  ASSERT_TRUE(value);
  CefRefPtr<CefDictionaryValue> root = value->GetDictionary();
  ASSERT_TRUE(root);
  // Three entries for four written keys, because the two "k" entries collapse into one.
  EXPECT_EQ(3u, root->GetSize());
  // The later duplicate wins even though its type differs: the int 1 gives way to a string.
  EXPECT_EQ("second", root->GetString("k").ToString());
  CefRefPtr<CefDictionaryValue> objects = root->GetDictionary("objects");
  // Dots and slashes in a key are ordinary characters, so "icons/a.png" is one key and not a path
  // through nested dictionaries.
  EXPECT_EQ(5, objects->GetDictionary("icons/a.png")->GetInt("size"));
  EXPECT_EQ(1, objects->GetInt("1.9.2"));
  CefRefPtr<CefListValue> list = root->GetList("list");
  ASSERT_EQ(4u, list->GetSize());
  EXPECT_EQ(VTYPE_INT, list->GetType(0));
  EXPECT_EQ(VTYPE_DOUBLE, list->GetType(1));
  EXPECT_EQ(VTYPE_NULL, list->GetType(2));
  EXPECT_EQ(VTYPE_DICTIONARY, list->GetType(3));
  // The parsed tree is an ordinary writable value.
  EXPECT_TRUE(list->SetInt(4, 5));
  // Index 4 was one past the end, so SetInt appended. Reading the size again from the root shows
  // that the list belongs to the tree and is not a detached copy.
  EXPECT_EQ(5u, value->GetDictionary()->GetList("list")->GetSize());
}

// The option permits one comma after an element. "[,]" and "{,}" have no element before the comma,
// and "[1,,]" has one comma too many, so these still fail.
TEST(JsonReaderTest, TrailingCommasWhenAllowed) {
  struct Case {
    const char* json;
    bool ok;
  } cases[] = {
      {"[1,]", true}, {"{\"a\":1,}", true}, {"[[],]", true},
      {"[,]", false}, {"[1,,]", false},     {"{,}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.ok, CefParseJSON(c.json, JSON_PARSER_ALLOW_TRAILING_COMMAS) !=
                        nullptr);
  }
}

}  // namespace
