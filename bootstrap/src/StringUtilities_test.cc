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
  std::vector<std::string> out = {"kept"};
  StringUtilities::split("x/y", '/', out);
  EXPECT_EQ(out, (std::vector<std::string>{"kept", "x", "y"}));
}

TEST(StringUtilitiesTest, MakeIntoLaunchString) {
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({"a", "x y", "", "c"}),
            "a \"x y\" c");
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({}), "");
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({"", ""}), "");
  EXPECT_EQ(StringUtilities::makeIntoLaunchString({"tab\there", "q\"x"}),
            "tab\there q\"x");
}

}  // namespace
