/*
 * Checks ByteCount through a table of start value, delta and expected result, with each row also
 * copied to show that the copy is independent.
 */
#include "shared/io/ByteCount.h"

#include <gtest/gtest.h>
#include <boost/optional/optional_io.hpp>

namespace {

TEST(ByteCountTest, ReadsLikeAnOptional) {
  const struct {
    const char* name;
    boost::optional<unsigned long long> value;
    int64_t delta;  // added when the value is set
    boost::optional<unsigned long long> expected;
  } cases[] = {
      {"none", boost::none, 0, boost::none},
      {"zero", 0ull, 0, 0ull},
      {"grows", 10ull, 5, 15ull},
      {"shrinks", 10ull, -4, 6ull},
      {"wraps modulo 2^64", 0ull, -1, ~0ull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ByteCount count;
    EXPECT_FALSE(count);
    count = c.value;
    // Add needs a set value, so the "none" row skips it.
    if (count)
      count.Add(c.delta);
    EXPECT_EQ(c.expected, count.Load());
    EXPECT_EQ(c.expected.is_initialized(), count.is_initialized());
    EXPECT_EQ(c.expected.value_or(0), count.get());
    // A fallback of 7 tells the rows apart where get() cannot: "none" gives 7, "zero" still gives
    // 0.
    EXPECT_EQ(c.expected.value_or(7), count.value_or(7));
    // A copy holds the same, and forgets with its own reset only.
    ByteCount copy(count);
    EXPECT_EQ(c.expected, copy.Load());
    copy = boost::none;
    EXPECT_FALSE(copy);
    EXPECT_EQ(c.expected, count.Load());
  }
}

}  // namespace
