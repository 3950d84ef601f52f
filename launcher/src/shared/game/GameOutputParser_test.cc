/*
 * Feeds chunks of output to a GameOutputParser and compares the rows, the unfinished rest and the
 * crash report paths that come out. RowsOf passes all chunks of a case to one parser, because what
 * a chunk leaves unfinished is carried over to the next; each case starts with a fresh parser. XML
 * mode is switched on before the first chunk. Times are compared in a test of their own, as the
 * textual form of a row leaves them out.
 */
#include "shared/game/GameOutputParser.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

using testing::ElementsAre;

// A row as the tests compare it: source, level, logger, thread, message.
std::string Describe(const LogEntry& row) {
  return LogEntry::SourceToString(row.source) + " " +
         LogEntry::LevelToString(row.level) + " " + row.logger + " [" +
         row.thread + "] " + row.message;
}

// The six microseconds set this moment apart from any time built from whole milliseconds, so a
// row's time shows which source it came from.
const boost::posix_time::ptime kArrival(boost::gregorian::date(2026, 3, 4),
                                        boost::posix_time::hours(5) +
                                            boost::posix_time::microseconds(6));

// Reads `chunks` in order; the rows of all of them, described.
std::vector<std::string> RowsOf(GameOutputParser& parser,
                                const std::vector<std::string>& chunks) {
  // Collects across all chunks, so a case lists its rows without saying which chunk completed
  // them.
  std::vector<LogEntry> rows;
  for (const std::string& chunk : chunks)
    parser.Read(chunk, kArrival, &rows);
  std::vector<std::string> described;
  for (const LogEntry& row : rows)
    described.push_back(Describe(row));
  return described;
}

// An event with no newline behind it. The message sits in a CDATA section, so markup characters in
// it stay text.
std::string Event(const std::string& message,
                  const std::string& attributes =
                      "logger=\"L\" timestamp=\"1767225600000\" "
                      "level=\"WARN\" thread=\"T\"") {
  return "<log4j:Event " + attributes + "><log4j:Message><![CDATA[" + message +
         "]]></log4j:Message></log4j:Event>";
}

// Rows carry trimmed text, whereas the rest that Finish returns is untrimmed.
TEST(GameOutputParserTest, PlainChunksBecomeOneRowPerLine) {
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> rows;
    std::string left;  // what Finish hands back
  } kCases[] = {
      {"a line split over chunks",
       {"abc", "def\nghi"},
       {"game info game [] abcdef"},
       "ghi"},
      {"carriage return and blanks trimmed",
       {"  one \r\n\ttwo\n"},
       {"game info game [] one", "game info game [] two"},
       ""},
      {"an empty line is an empty row", {"\n"}, {"game info game [] "}, ""},
      {"no end at all", {"never ends"}, {}, "never ends"},
      {"markup is only text",
       {"<b>x</b>\n"},
       {"game info game [] <b>x</b>"},
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GameOutputParser parser;
    EXPECT_EQ(c.rows, RowsOf(parser, c.chunks));
    EXPECT_EQ(c.left, parser.Finish());
    // Finish moves the rest out of the parser, so a second call finds nothing.
    EXPECT_EQ("", parser.Finish()) << "handed back once";
  }
}

TEST(GameOutputParserTest, EventsBecomeOneRowEachOrTwoWhenRefused) {
  std::string nested;
  // As many levels as the limit allows; the log4j:Event element around them makes it 65, one too
  // many.
  for (int i = 0; i < GameOutputParser::MAX_XML_DEPTH; ++i)
    nested += "<a>";
  const struct {
    const char* name;
    std::vector<std::string> chunks;
    // Beginnings of the expected rows, not always the whole text. A refused event takes two: the
    // raw text from the game, then the reason from the launcher.
    std::vector<std::string> rows;
  } kCases[] = {
      {"two events in one chunk",
       {Event("one") + "\n" + Event("two") + "\n"},
       {"game warn L [T] one", "game warn L [T] two"}},
      {"an event over three chunks",
       {"<log4j:Event level=\"ERROR\" thread=\"t\" logger=\"l\">",
        "<log4j:Message>split</log4j:Message></log4j", ":Event>"},
       {"game error l [t] split"}},
      {"missing values read as empty",
       {Event("bare", "")},
       {"game info  [] bare"}},
      {"plain text before an event is refused with it",
       {"plain\n" + Event("x")},
       {"game error game [] plain\n" + Event("x"),
        "launcher error monitor [Process Monitor] expected <"}},
      {"nested past the limit is refused unparsed",
       {"<log4j:Event>" + nested + "</log4j:Event>"},
       {"game error game [] <log4j:Event>" + nested + "</log4j:Event>",
        "launcher error monitor [Process Monitor] XML event nested deeper than "
        "64 levels"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GameOutputParser parser;
    parser.SetXML();
    std::vector<std::string> rows = RowsOf(parser, c.chunks);
    // Fatal, because the loop below indexes both lists by the same number.
    ASSERT_EQ(c.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      // The XML parser's own words may go on past what is compared.
      EXPECT_EQ(0u, rows[i].find(c.rows[i])) << rows[i];
    }
  }
}

TEST(GameOutputParserTest, RowsTakeTheChunksArrivalUnlessTheyCarryATime) {
  GameOutputParser plain;
  std::vector<LogEntry> rows;
  plain.Read("a\nb\n", kArrival, &rows);
  ASSERT_EQ(2u, rows.size());
  EXPECT_EQ(kArrival, rows[0].time);
  EXPECT_EQ(kArrival, rows[1].time);

  GameOutputParser xml;
  xml.SetXML();
  rows.clear();
  // The second timestamp is no integer, and the third is one millisecond past the latest accepted
  // value, 253402300799999. Both events are still read and merely take the arrival time.
  xml.Read(Event("timed") + Event("untimed", "timestamp=\"soon\"") +
               Event("too late", "timestamp=\"253402300800000\""),
           kArrival, &rows);
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ(LogEntry::TimeFromEpochMS(1767225600000ULL), rows[0].time);
  EXPECT_EQ(kArrival, rows[1].time);
  EXPECT_EQ(kArrival, rows[2].time);
}

// Runs in both modes, since the delimiter's length decides how much of the skipped text has to be
// remembered: nothing for "\n", 13 bytes for the 14 of "</log4j:Event>".
TEST(GameOutputParserTest, AnEndlessLineIsCutAndItsRestSkipped) {
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "xml" : "plain");
    const std::string delimiter = xml ? "</log4j:Event>" : "\n";
    GameOutputParser parser;
    if (xml)
      parser.SetXML();
    std::vector<LogEntry> rows;
    // Exactly the limit, which alone would still be held without a warning. The four bytes of
    // "tail" go past it and are cut off again.
    const std::string head(GameOutputParser::MAX_PARTIAL_OUTPUT_SIZE, 'h');
    parser.Read(head + "tail", kArrival, &rows);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(LogEntry::LEVEL_WARN, rows[0].level);
    EXPECT_EQ(
        "Game output without an end passed 1048576 bytes; the rest of "
        "it is dropped",
        rows[0].message);
    // The rest of the line is dropped up to its end, however long; then the
    // line goes as far as it was kept, and what follows is read again.
    rows.clear();
    // Contains no delimiter, so the parser goes on skipping and gives no second warning.
    parser.Read(std::string(1000, 's'), kArrival, &rows);
    EXPECT_TRUE(rows.empty());
    parser.Read(delimiter + (xml ? Event("next") : "next\n"), kArrival, &rows);
    // In plain mode the kept line and "next" make two rows. In XML mode the kept text with its
    // closing tag is no valid event and gives two rows, the text and the reason, before "next".
    ASSERT_EQ(xml ? 3u : 2u, rows.size());
    EXPECT_EQ(head, rows.front().message.substr(0, head.size()));
    // Neither the bytes cut at the limit nor those skipped later may turn up in the kept line.
    EXPECT_EQ(std::string::npos, rows.front().message.find("tail"));
    EXPECT_EQ(std::string::npos, rows.front().message.find("ss"));
    EXPECT_EQ("next", rows.back().message);
    EXPECT_EQ("", parser.Finish());
  }
}

// The parser remembers five lines. A marker followed by five more lines is the sixth from the end
// and is pushed out; followed by four it is still found.
TEST(GameOutputParserTest, TheLastFiveLinesNameTheCrashReports) {
  const std::string marker = CRASH_HEADER;
  const struct {
    const char* name;
    bool xml;
    std::vector<std::string> chunks;
    std::vector<std::string> paths;
  } kCases[] = {
      {"none", false, {"a\nb\n"}, {}},
      {"one, its path trimmed",
       false,
       {"[main] " + marker + "  /r/crash.txt \r\n"},
       {"/r/crash.txt"}},
      {"a later one comes after an earlier one",
       false,
       {marker + "/first\n", "x\n" + marker + "/second\n"},
       {"/first", "/second"}},
      {"six lines before the end is too early",
       false,
       {marker + "/old\n1\n2\n3\n4\n5\n"},
       {}},
      {"five lines before the end is not",
       false,
       {marker + "/kept\n1\n2\n3\n4\n"},
       {"/kept"}},
      {"in the output left without an end",
       false,
       {"1\n2\n3\n4\n5\n" + marker + "/left"},
       {"/left"}},
      {"in an event's message", true, {Event(marker + "/event")}, {"/event"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GameOutputParser parser;
    if (c.xml)
      parser.SetXML();
    // Called only to feed the parser; the rows are covered by other tests.
    RowsOf(parser, c.chunks);
    // Has to come before CrashReportPaths, because only Finish adds the unfinished rest to the
    // remembered lines. Without it the path "/left" would not be found.
    parser.Finish();
    std::vector<std::string> paths;
    for (const boost::filesystem::path& path : parser.CrashReportPaths())
      paths.push_back(path.string());
    // The order counts too: oldest first, so "/first" comes before "/second".
    EXPECT_EQ(c.paths, paths);
  }
}

}  // namespace
