/*
 * Checks splitting, joining and hash comparison against fixed cases, mostly at the edges: empty
 * texts, neighbouring delimiters, wrong lengths and wrong digits.
 */
#include "StringUtilities.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtilitiesTest, Split) {
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {{"a,,b", {"a", "", "b"}},
               {"a,", {"a"}},
               {"", {}},
               {",a", {"", "a"}},
               {"abc", {"abc"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StringUtilities::split(c.text, ','), c.parts);
  }
  // The element already present must stay in front, since this overload appends and does not
  // clear.
  std::vector<std::string> out = {"kept"};
  StringUtilities::split("x/y", '/', out);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(StringUtilitiesTest, MakeIntoLaunchString) {
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({"a", "x y", "", "c"}),
            "a \"x y\" c");
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({}), "");
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({"", ""}), "");
  // Neither a tab nor an inner quote leads to quoting or escaping.
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({"tab\there", "q\"x"}),
            "tab\there q\"x");
}

TEST(StringUtilitiesTest, SameSha1) {
  const std::string lower = "0123456789abcdef0123456789abcdef01234567";
  const std::string upper = "0123456789ABCDEF0123456789ABCDEF01234567";
  // Equal texts are not enough: two empty ones, two of 41 digits, two of 40 characters starting
  // with "g" and two words all compare false. The third case differs only in its last digit.
  const struct {
    std::string a;
    std::string b;
    bool same;
  } kCases[] = {
      {lower, lower, true},
      {lower, upper, true},
      {lower, "0123456789abcdef0123456789abcdef01234568", false},
      {"", "", false},
      {lower + "0", lower + "0", false},
      {"g123456789abcdef0123456789abcdef01234567",
       "g123456789abcdef0123456789abcdef01234567", false},
      {"true", "true", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(c.same, StringUtilities::sameSha1(c.a, c.b));
  }
}

}  // namespace
