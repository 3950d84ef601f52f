/*
 * Checks CefString in its two roles: converting between UTF-8 and UTF-16, and giving access to a C
 * cef_string_t. The conversion tests go both ways and expect U+FFFD wherever the input is
 * malformed. The others cover comparison, use as a map key, and writes that must land in the
 * wrapped struct.
 */
#include "include/internal/cef_string.h"

#include <map>

#include <gtest/gtest.h>

namespace {

TEST(CefStringTest, Utf8RoundTripsAndInvalidInputBecomesReplacement) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
    // Differs from utf8 just in the malformed cases. The cut-off E2 82 yields one replacement,
    // whereas ED A0 80 yields three, one per byte.
    std::string back;
  } cases[] = {
      {"ascii", "abc", u"abc", "abc"},
      {"empty", "", u"", ""},
      {"two-byte", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", "\xC3\xA9t\xC3\xA9"},
      {"astral", "\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"},
      {"ASCII, then more", "caf\xC3\xA9 \xF0\x9F\x98\x80!",
       u"caf\u00E9 \U0001F600!", "caf\xC3\xA9 \xF0\x9F\x98\x80!"},
      {"lone continuation", "a\x80z", u"a\uFFFDz", "a\xEF\xBF\xBDz"},
      {"truncated sequence", "a\xE2\x82", u"a\uFFFD", "a\xEF\xBF\xBD"},
      {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3),
       std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefString s(c.utf8);
    EXPECT_EQ(c.utf16, s.ToString16());
    EXPECT_EQ(c.back, s.ToString());
    // Length counts UTF-16 units, so U+1F600 counts as 2.
    EXPECT_EQ(c.utf16.size(), s.length());
  }
}

TEST(CefStringTest, LoneSurrogatesBecomeReplacementInUtf8) {
  const char16_t high[] = {u'a', 0xD800, u'b', 0};
  const char16_t low[] = {0xDC00, 0};
  // The literal is split because a hex escape takes in all hex digits after it, and "b" is one.
  EXPECT_EQ(
      "a\xEF\xBF\xBD"
      "b",
      CefString(high).ToString());
  EXPECT_EQ("\xEF\xBF\xBD", CefString(low).ToString());
}

TEST(CefStringTest, ComparisonAndMapKeys) {
  EXPECT_TRUE(CefString("a") < CefString("b"));
  EXPECT_TRUE(CefString("abc") == "abc");
  EXPECT_TRUE(CefString().empty());
  std::map<CefString, int> m;
  m[CefString("Content-Type")] = 1;
  // The key is built from another string type but must find the entry; a new entry would read 0.
  EXPECT_EQ(1, m[CefString(std::string("Content-Type"))]);
  std::string implicit = CefString("x");
  EXPECT_EQ("x", implicit);
}

TEST(CefStringTest, WritesThroughToCStruct) {
  struct {
    cef_string_t log_file;
  } settings = {};
  CefString(&settings.log_file) = std::string("/tmp/launcher_log.txt");
  // A reference to the field, so it shows the later write and the clear.
  cef_string_t& raw = settings.log_file;
  ASSERT_NE(nullptr, raw.str);
  EXPECT_EQ("/tmp/launcher_log.txt", CefString(&raw).ToString());
  CefString(&settings.log_file) = "shorter";
  EXPECT_EQ(7u, raw.length);
  // The plain C struct has no destructor to release the text.
  cef_string_clear(&raw);
  EXPECT_EQ(nullptr, raw.str);
}

}  // namespace
