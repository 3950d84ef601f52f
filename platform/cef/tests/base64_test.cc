/*
 * Checks CefBase64Encode against known texts, for empty input, and for long output without line
 * breaks.
 */
#include <string>

#include <gtest/gtest.h>

#include "include/cef_parser.h"

namespace {

TEST(Base64Test, EncodesWithPaddingAndNoLineBreaks) {
  struct Case {
    std::string data;
    const char* base64;
  } cases[] = {
      // RFC 4648, section 10.
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      // The last two letters of the alphabet, and bytes of every value.
      {"\xFB\xFF", "+/8="},
      {"\xFF\xFE\xFD", "//79"},
      {std::string("\0\0\0", 3), "AAAA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base64);
    // The size is passed separately, so the three NUL bytes are encoded in full, as "AAAA".
    EXPECT_EQ(c.base64,
              CefBase64Encode(c.data.data(), c.data.size()).ToString());
  }
  // A null pointer is valid input when the size is 0.
  EXPECT_EQ("", CefBase64Encode(nullptr, 0).ToString());

  // 3000 is a multiple of 3, so the output is 3000 / 3 * 4 = 4000 characters with no padding.
  std::string large(3000, 'a');
  std::string encoded = CefBase64Encode(large.data(), large.size());
  EXPECT_EQ(4000u, encoded.size());
  EXPECT_EQ(std::string::npos, encoded.find('\n'));
  EXPECT_EQ(std::string::npos, encoded.find('='));
}

}  // namespace
