/*
 * Pins the exact text CefWriteJSON gives for doubles, strings, containers and binary values, and
 * checks that written text parses back to an equal value. Small helpers build or parse a CefValue,
 * and `Write` returns the text that the tables compare byte for byte. The tests share no state.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "include/cef_parser.h"

namespace {

// Takes an int because OR-ing two enum flags gives one. A failed write comes back as an empty
// string.
std::string Write(CefRefPtr<CefValue> value, int options) {
  return CefWriteJSON(value, static_cast<cef_json_writer_options_t>(options))
      .ToString();
}

CefRefPtr<CefValue> Double(double d) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDouble(d);
  return value;
}

CefRefPtr<CefValue> String(const CefString& s) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(s);
  return value;
}

CefRefPtr<CefValue> Parse(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  EXPECT_TRUE(value) << json;
  return value;
}

TEST(JsonWriterTest, Doubles) {
  // The notation depends on the digits as well as the size: 1000000.0 becomes 1e+06 while
  // 1200000.0 stays in full. Whole numbers written in full keep `.0`, so that they read back as
  // doubles, not integers.
  struct Case {
    double value;
    const char* json;
  } cases[] = {
      {1.0, "1.0"},
      {1.5, "1.5"},
      {-0.5, "-0.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {100000.0, "100000.0"},
      {1000000.0, "1e+06"},
      {1200000.0, "1200000.0"},
      {1234567.0, "1234567.0"},
      {12345000000.0, "1.2345e+10"},
      {3000000000.0, "3e+09"},
      {2147483648.0, "2147483648.0"},
      {0.0001, "0.0001"},
      {0.00012, "0.00012"},
      {0.00001, "1e-05"},
      {-0.000015, "-1.5e-05"},
      {1.0 / 3.0, "0.3333333333333333"},
      {123456.789, "123456.789"},
      {1e21, "1e+21"},
      {1.5e300, "1.5e+300"},
      {1e-300, "1e-300"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      // No JSON form: written as null.
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
      {std::nan(""), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.json, Write(Double(c.value), JSON_WRITER_DEFAULT));
    // Null can't give back an infinity or NaN. EXPECT_EQ treats -0.0 and 0.0 as equal, so a lost
    // sign shows in the text comparison above, not here.
    if (std::isfinite(c.value)) {
      CefRefPtr<CefValue> back = Parse(c.json);
      EXPECT_EQ(VTYPE_DOUBLE, back->GetType());
      EXPECT_EQ(c.value, back->GetDouble());
    }
  }
}

TEST(JsonWriterTest, OmittingDoubleTypePreservation) {
  // Here 2.0 loses its `.0` and -0.0 its sign, so nothing is parsed back. 1e18 fits in a signed
  // 64-bit integer and is written in full; 1e20 doesn't fit and keeps its exponent.
  struct Case {
    double value;
    const char* json;
  } cases[] = {
      {2.0, "2"},      {-0.0, "0"},
      {2.5, "2.5"},    {1e18, "1000000000000000000"},
      {1e20, "1e+20"}, {1e300, "1e+300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.json, Write(Double(c.value),
                            JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION));
  }
}

TEST(JsonWriterTest, StringEscapes) {
  // A high surrogate with no low one after it comes out as U+FFFD.
  const char16_t lone_surrogate[] = {u'a', 0xD800, u'b', 0};
  // `<` is escaped while `>` and `/` aren't. The NUL is added with an explicit length because a
  // char pointer would end at it, and the last literal is split so that `b` isn't read as part of
  // the hex escape.
  struct Case {
    CefString text;
    const char* json;
  } cases[] = {
      {"plain", "\"plain\""},
      {"\"\\/", "\"\\\"\\\\/\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x01\x1F\x0B", 3) + std::string(1, '\0'),
       "\"\\u0001\\u001F\\u000B\\u0000\""},
      {"\x7F", "\"\x7F\""},
      {"</script>", "\"\\u003C/script>\""},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u2028\\u2029\""},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
      {lone_surrogate,
       "\"a\xEF\xBF\xBD"
       "b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.json, Write(String(c.text), JSON_WRITER_DEFAULT));
  }
}

TEST(JsonWriterTest, CompactHasNoWhitespaceAndSortsKeys) {
  // Keys sort by character code: `B` (0x42), `a` (0x61), `b`, then the non-ASCII one. List order
  // is kept.
  CefRefPtr<CefValue> value = Parse(
      "{ \"b\": [1, 2.5, \"x\", null, true, false], \"a\": {},"
      "  \"\xC3\xA9\": [], \"B\": { \"z\": 1, \"y\": 2 } }");
  EXPECT_EQ(
      "{\"B\":{\"y\":2,\"z\":1},\"a\":{},\"b\":[1,2.5,\"x\",null,true,false],"
      "\"\xC3\xA9\":[]}",
      Write(value, JSON_WRITER_DEFAULT));
}

TEST(JsonWriterTest, PrettyLayout) {
  // A dictionary level indents by three spaces, while a list stays on its line and adds no indent:
  // in the last row `g` sits at six spaces, for two dictionaries, not nine.
  struct Case {
    const char* name;
    std::string json;
    std::string pretty;
  } cases[] = {
      {"empty dictionary", "{}", "{\n\n}\n"},
      {"empty list", "[]", "[  ]\n"},
      {"scalar root", "7", "7\n"},
      {"flat dictionary", "{\"b\": 2, \"a\": \"x\"}",
       "{\n   \"a\": \"x\",\n   \"b\": 2\n}\n"},
      {"list", "[1, [2, []], \"a\"]", "[ 1, [ 2, [  ] ], \"a\" ]\n"},
      {"nested dictionaries", "{\"a\": {\"b\": {}, \"c\": 1}}",
       "{\n   \"a\": {\n      \"b\": {\n\n      },\n      \"c\": 1\n   }\n}\n"},
      {"dictionary in a list at the root", "[{\"a\": 1}, {}]",
       "[ {\n   \"a\": 1\n}, {\n\n} ]\n"},
      {"dictionary in a list in a dictionary",
       "{\"f\": [{\"g\": 1.0}], \"h\": []}",
       "{\n   \"f\": [ {\n      \"g\": 1.0\n   } ],\n   \"h\": [  ]\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.pretty, Write(Parse(c.json), JSON_WRITER_PRETTY_PRINT));
  }
}

TEST(JsonWriterTest, BinaryValuesFailTheWriteUnlessOmitted) {
  CefRefPtr<CefDictionaryValue> dict = CefDictionaryValue::Create();
  dict->SetInt("a", 1);
  dict->SetBinary("b", CefBinaryValue::Create("xy", 2));
  dict->SetList("l", CefListValue::Create());
  // GetList returns a list that writes through to the dictionary. The binary comes first to show
  // that omitting it closes the gap: `[2]`, with no null in its place.
  dict->GetList("l")->SetBinary(0, CefBinaryValue::Create("z", 1));
  dict->GetList("l")->SetInt(1, 2);
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dict);

  EXPECT_EQ("", Write(value, JSON_WRITER_DEFAULT));
  EXPECT_EQ("", Write(value, JSON_WRITER_PRETTY_PRINT));
  EXPECT_EQ("{\"a\":1,\"l\":[2]}",
            Write(value, JSON_WRITER_OMIT_BINARY_VALUES));
  EXPECT_EQ(
      "{\n   \"a\": 1,\n   \"l\": [ 2 ]\n}\n",
      Write(value, JSON_WRITER_OMIT_BINARY_VALUES | JSON_WRITER_PRETTY_PRINT));
}

TEST(JsonWriterTest, EmptyOrInvalidValuesWriteNothing) {
  EXPECT_EQ("", Write(nullptr, JSON_WRITER_DEFAULT));
  CefRefPtr<CefValue> moved = CefValue::Create();
  moved->SetList(CefListValue::Create());
  CefRefPtr<CefDictionaryValue> holder = CefDictionaryValue::Create();
  // SetValue takes the list out of `moved` and leaves it invalid, which writes nothing; a new
  // CefValue is a valid null.
  holder->SetValue("l", moved);
  EXPECT_FALSE(moved->IsValid());
  EXPECT_EQ("", Write(moved, JSON_WRITER_DEFAULT));
  EXPECT_EQ("null", Write(CefValue::Create(), JSON_WRITER_DEFAULT));
}

TEST(JsonWriterTest, RoundTrips) {
  // These must already be in the writer's own form, with sorted keys and `.0` on whole doubles,
  // because the compact result is compared byte for byte.
  const char* documents[] = {
      "{\"a\":[1,-2147483648,2147483647,0.5,-0.0,1e-07,1e+100],"
      "\"b\":{\"c\":null,\"d\":true},\"e\":\"\\u003C\\\"\\\\\\n\\u0001"
      "\xC3\xA9\xF0\x9F\x98\x80\",\"icons/x.png\":{}}",
      "[[],[[]],{},\"\",0,0.0,1.0]",
      "\"\\u2028\"",
  };
  for (const char* json : documents) {
    SCOPED_TRACE(json);
    CefRefPtr<CefValue> value = Parse(json);
    EXPECT_EQ(json, Write(value, JSON_WRITER_DEFAULT));
    CefRefPtr<CefValue> again = Parse(Write(value, JSON_WRITER_PRETTY_PRINT));
    EXPECT_TRUE(again->IsEqual(value));
  }
}

}  // namespace
