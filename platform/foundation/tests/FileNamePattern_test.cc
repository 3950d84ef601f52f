/*
 * Runs pattern strings against texts in one table, building a new FileNamePattern for each row,
 * then checks how a malformed pattern differs from a valid one.
 */
#include "foundation/FileNamePattern.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNamePatternTest, Table) {
  // LIKE must cover the whole text, so '*.jar' rejects "x.jar.old". A "*" spans slashes and may
  // stand for nothing, while "?" needs exactly one character.
  const struct {
    const char* format;
    const char* text;
    bool matches;
  } kCases[] = {
      {"self ENDSWITH '_tmp'", "/a/b/x_tmp", true},
      {"self ENDSWITH '_tmp'", "x_tmp.zip", false},
      {"self ENDSWITH '_tmp'", "X_TMP", false},
      {"self ENDSWITH ''", "anything", true},
      {"self LIKE '*tmp*'", "a.tmp.b", true},
      {"self LIKE '*tmp*'", "tmp", true},
      {"self LIKE '*tmp*'", "TMP", false},
      {"self LIKE '*tmp*'", "/tmp/x/file", true},
      {"self LIKE '*'", "", true},
      {"self LIKE '*'", "/any/path with spaces", true},
      {"self LIKE 'a?c'", "abc", true},
      {"self LIKE 'a?c'", "ac", false},
      {"self LIKE '*.jar'", "x.jar.old", false},
      {"self LIKE 'a*b*c'", "aXbYbZc", true},
      {"self BEGINSWITH 'a'", "abc", false},
      {"garbage", "", false},
      {"self LIKE 'unterminated", "unterminated", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.format) + " on " + c.text);
    EXPECT_EQ(c.matches, foundation::FileNamePattern(c.format).matches(c.text));
  }
  // A malformed pattern matches nothing, so isValid is what tells it from a valid pattern that did
  // not match.
  EXPECT_FALSE(foundation::FileNamePattern("garbage").isValid());
  EXPECT_TRUE(foundation::FileNamePattern("self LIKE '*'").isValid());
}

}  // namespace
