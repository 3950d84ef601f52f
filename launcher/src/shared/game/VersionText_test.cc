/*
 * Runs the path checks and the SHA-1 rule over tables of texts, with the accepted ones beside the
 * refused ones.
 */
#include "shared/game/VersionText.h"

#include <string>

#include <gtest/gtest.h>
#include <boost/optional/optional_io.hpp>

#include "include/test/cef_test_log.h"

namespace {

// The text with a NUL needs an explicit length of 3, or it would end after "1". Its literal is in
// two pieces because "\02" would be read as a single octal escape.
TEST(VersionTextTest, UnsafePathCharacters) {
  const struct {
    std::string text;
    bool unsafe;
  } cases[] = {
      {"1.20.1", false},
      {"", false},
      {"legacy", false},
      {"caf\xc3\xa9 pre-1", false},  // UTF-8 and spaces reach paths fine
      {"1:2", true},
      {std::string("1\0"
                   "2",
                   3),
       true},
      {"a\tb", true},
      {"a\nb", true},
      {"\x1f", true},
      {"\x7f", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.unsafe, VersionText::HasUnsafePathCharacter(c.text));
  }
}

// Only the exact names "." and ".." are refused, so "..." and ".hidden" pass.
TEST(VersionTextTest, SafePathComponents) {
  const struct {
    std::string text;
    bool safe;
  } cases[] = {
      {"1.20.1", true},  {"legacy", true}, {"...", true},
      {".hidden", true}, {"", false},      {".", false},
      {"..", false},     {"a/b", false},   {"/", false},
      {"1:2", false},    {"a\x01", false}, {std::string("a\0", 2), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.safe, VersionText::IsSafePathComponent(c.text));
  }
}

// Dropping or adding a digit gives lengths of 39 and 41. The texts starting with "g" and a space
// keep 40 characters, so only the digit check can refuse them.
TEST(VersionTextTest, ExpectedSHA1) {
  const std::string lower = "0123456789abcdef0123456789abcdef01234567";
  const struct {
    std::string text;
    boost::optional<std::string> expected;
  } cases[] = {
      {lower, lower},
      {"0123456789ABCDEF0123456789abcdef01234567", lower},
      {lower.substr(1), boost::none},
      {lower + "0", boost::none},
      {"g" + lower.substr(1), boost::none},
      {" " + lower.substr(1), boost::none},
      {"", boost::none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    cef_test::ScopedLogCapture log;
    EXPECT_EQ(c.expected, VersionText::ExpectedSHA1(c.text, "some/file"));
    // Only an unusable hash is reported, once, naming its file.
    EXPECT_EQ(c.expected ? 0u : 1u, log.lines().size());
    if (!c.expected) {
      EXPECT_NE(std::string::npos, log.lines()[0].message.find("some/file"));
    }
  }
}

}  // namespace
