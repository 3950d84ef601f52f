/*
 * Feeds kernel release strings to the parser and compares all three numbers of each result.
 */
#include "foundation/SystemVersion.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(SystemVersionTest, ParsesTheLeadingDottedNumbers) {
  // Parsing stops at the first part that is no number, so the 7 in "3.x.7" is not taken. A number
  // too large is held at INT32_MAX and the following parts still count.
  const struct {
    const char* release;
    int32_t major, minor, patch;
  } kCases[] = {
      {"6.1.0-18-amd64", 6, 1, 0},
      {"5.10.209", 5, 10, 209},
      {"6.8", 6, 8, 0},
      {"4", 4, 0, 0},
      {"4.", 4, 0, 0},
      {"4.19.0.1", 4, 19, 0},
      {"3.x.7", 3, 0, 0},
      {"", 0, 0, 0},
      {"rc1", 0, 0, 0},
      {"99999999999.1.2", INT32_MAX, 1, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.release);
    foundation::SystemVersion v = foundation::parseSystemVersion(c.release);
    EXPECT_EQ(c.major, v.majorVersion);
    EXPECT_EQ(c.minor, v.minorVersion);
    EXPECT_EQ(c.patch, v.patchVersion);
  }
}

}  // namespace
