/*
 * Checks the text form, the list form, the time stamp of launcher lines and the parsing of levels
 * and epoch times. Row turns the CEF list into a vector of strings, so one comparison covers a
 * row's values, column order and length.
 */
#include "shared/game/LogEntry.h"

#include <gtest/gtest.h>
#include <boost/date_time/posix_time/posix_time.hpp>

namespace pt = boost::posix_time;

namespace {

const pt::ptime kEpoch(boost::gregorian::date(1970, 1, 1));

std::vector<std::string> Row(const LogEntry& entry) {
  CefRefPtr<CefListValue> list = entry.ToCefList();
  std::vector<std::string> out;
  for (size_t i = 0; i < list->GetSize(); ++i) {
    // An EXPECT, because gtest's ASSERT macros work only in functions that return void.
    EXPECT_EQ(VTYPE_STRING, list->GetType(i));
    out.push_back(list->GetString(i).ToString());
  }
  return out;
}

// The times before the epoch fix the direction of the truncation: -1500 microseconds must give -1
// and -900 must give 0, where rounding down would give -2 and -1.
TEST(LogEntryTest, ListFormTruncatesToWholeMilliseconds) {
  struct Case {
    const char* name;
    pt::ptime time;
    std::string ms;
  } cases[] = {
      {"epoch", kEpoch, "0"},
      {"1.5 ms after", kEpoch + pt::microseconds(1500), "1"},
      {"1.5 ms before", kEpoch - pt::microseconds(1500), "-1"},
      {"0.9 ms before", kEpoch - pt::microseconds(900), "0"},
      {"from epoch ms", LogEntry::TimeFromEpochMS(1735689600123ULL),
       "1735689600123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogEntry entry(LogEntry::SOURCE_GAME, LogEntry::LEVEL_WARN, "Render",
                   "Client thread", "hello", c.time);
    EXPECT_EQ((std::vector<std::string>{c.ms, "game", "warn", "Client thread",
                                        "hello", "Render"}),
              Row(entry));
  }
  EXPECT_EQ(kEpoch, LogEntry::TimeFromEpochMS(0));
}

TEST(LogEntryTest, TextFormHasNoTimeAndKeepsSeparators) {
  LogEntry game(LogEntry::SOURCE_GAME, LogEntry::LEVEL_ERROR, "net", "IO-1",
                "lost", kEpoch);
  EXPECT_EQ("game/net (IO-1) error lost", game.ToString());
  // Empty fields leave their separators in place, including the space at the end.
  LogEntry empty(LogEntry::SOURCE_GAME, LogEntry::LEVEL_INFO, "", "", "",
                 kEpoch);
  EXPECT_EQ("game/ () info ", empty.ToString());
  EXPECT_EQ((std::vector<std::string>{"0", "game", "info", "", "", ""}),
            Row(empty));
}

TEST(LogEntryTest, LauncherLinesAreStampedWithTheCurrentUtcTime) {
  // Reading the clock on both sides of the construction brackets the stamp. The bounds are
  // inclusive because two readings may be equal.
  const pt::ptime before = pt::microsec_clock::universal_time();
  LogEntry entry(LogEntry::LEVEL_INFO, "Checking files");
  const pt::ptime after = pt::microsec_clock::universal_time();
  EXPECT_EQ("launcher/launcher (main) info Checking files", entry.ToString());
  EXPECT_LE(before, entry.time);
  EXPECT_GE(after, entry.time);
}

TEST(LogEntryTest, OutOfRangeEnumsPrintAsGameAndInfo) {
  // The fixed int underlying types make these casts well defined. 7 is not SOURCE_LAUNCHER and so
  // reads as game; 9 matches no case label and so reads as info.
  LogEntry entry(static_cast<LogEntry::Source>(7),
                 static_cast<LogEntry::Level>(9), "l", "t", "m", kEpoch);
  EXPECT_EQ("game/l (t) info m", entry.ToString());
  EXPECT_EQ("game", Row(entry)[1]);
  EXPECT_EQ("info", Row(entry)[2]);
  EXPECT_EQ("launcher", LogEntry::SourceToString(LogEntry::SOURCE_LAUNCHER));
  EXPECT_EQ("fatal", LogEntry::LevelToString(LogEntry::LEVEL_FATAL));
}

// "warning" and " warn" contain a known word but are not equal to one, so they give info, as
// unknown and empty texts do.
TEST(LogEntryTest, LevelByStringMatchesWholeWordsInAnyCase) {
  struct Case {
    const char* text;
    LogEntry::Level level;
  } cases[] = {
      {"WARN", LogEntry::LEVEL_WARN},    {"Warn", LogEntry::LEVEL_WARN},
      {"fatal", LogEntry::LEVEL_FATAL},  {"ERROR", LogEntry::LEVEL_ERROR},
      {"warning", LogEntry::LEVEL_INFO}, {"debug", LogEntry::LEVEL_INFO},
      {"trace", LogEntry::LEVEL_INFO},   {"", LogEntry::LEVEL_INFO},
      {"info", LogEntry::LEVEL_INFO},    {" warn", LogEntry::LEVEL_INFO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.level, LogEntry::LevelByString(c.text));
  }
}

}  // namespace
