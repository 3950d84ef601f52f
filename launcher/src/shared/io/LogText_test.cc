/*
 * Checks cuts at and around the byte limit, the quoting of paths, and the line limit that LogEntry
 * applies to the launcher's own messages but not to the game's.
 */
#include "shared/io/LogText.h"

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "shared/game/LogEntry.h"

namespace {

TEST(LogTextTest, LongValuesAreCutWithTheCutSaid) {
  struct Case {
    std::string value;
    size_t limit;
    std::string expected;
  };
  // In the last case end steps back twice, from 4 over 0xAC and 0x82 to 2, so all 3 bytes of the
  // character count as cut.
  const Case cases[] = {
      {"", 4, ""},
      {"abcd", 4, "abcd"},
      {"abcde", 4, "abcd [... 1 more bytes]"},
      // "\xc3\xa9" is one character: it is not split, it goes whole.
      {"abc\xc3\xa9z", 4, "abc [... 3 more bytes]"},
      {"ab\xe2\x82\xac", 4, "ab [... 3 more bytes]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.expected, CutForLog(c.value, c.limit));
  }
}

TEST(LogTextTest, PathsKeepTheirQuotedFormAndLinesOfTheLauncherAreCut) {
  std::ostringstream shortPath;
  shortPath << CutForLog(boost::filesystem::path("/a \"b\""));
  EXPECT_EQ("\"/a &\"b&\"\"", shortPath.str());

  const std::string huge(50 * 1024 * 1024, 'x');
  std::ostringstream longPath;
  longPath << CutForLog(boost::filesystem::path(huge));
  // The 64 spare bytes leave room for the two quotes and the suffix " [... 52424704 more bytes]",
  // 28 characters together.
  EXPECT_LT(longPath.str().size(), kMaxLoggedValueSize + 64);
  EXPECT_NE(
      std::string::npos,
      longPath.str().find(std::to_string(huge.size() - kMaxLoggedValueSize) +
                          " more bytes]"));

  const LogEntry line(LogEntry::LEVEL_INFO, "Preparing " + huge);
  EXPECT_LT(line.message.size(), kMaxLoggedLineSize + 64);
  // Position 0 shows that the cut takes the tail and leaves the start of the message in place.
  EXPECT_EQ(0u, line.message.find("Preparing xxx"));
  // The game's own lines are its output, not values: they stay whole.
  const LogEntry game(LogEntry::SOURCE_GAME, LogEntry::LEVEL_INFO, "l", "t",
                      huge, boost::posix_time::ptime());
  EXPECT_EQ(huge.size(), game.message.size());
}

TEST(LogTextTest, QuotedPaths) {
  const struct {
    std::string path;
    std::string quoted;
  } cases[] = {
      {"", "\"\""},
      {"/work/versions/1.0/1.0.json", "\"/work/versions/1.0/1.0.json\""},
      {"a \"b\"", "\"a &\"b&\"\""},
      {"fish&chips", "\"fish&&chips\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.quoted, Quoted(boost::filesystem::path(c.path)));
  }
}

}  // namespace
