// The game's output and end, driven through the callbacks that OnPlaying
// registers on the process: scripted chunks first, then real child
// processes run by the shell (the Java game has GameJava_test.cc).

#include <sys/stat.h>
#include <time.h>

#include <cstdlib>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include "GameCallbacksTestUtil.h"
#include "GameOutputTestUtil.h"
#include "include/base/cef_logging.h"
#include "include/test/cef_test_log.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/Process.h"

namespace fs = boost::filesystem;
using cef_test::RecordingBrowser;
using game_test::CallbackTypes;
using game_test::FinishRecorder;
using game_test::GameOutputTest;
using game_test::GameProcessTest;
using game_test::LogRows;
using game_test::Messages;
using game_test::Row;
using game_test::ScriptedProcess;
using testing::ElementsAre;

namespace {

// Ends with a line feed after the closing tag. In XML mode the entry ends at that tag, so the line
// feed waits as the start of the next event or, if none follows, comes out as a left-over "\n"
// after the exit line. Holds no single quote, which lets a shell script carry it inside '...'.
const char kEvent[] =
    "<log4j:Event logger=\"net.game.Client\" timestamp=\"1482000000123\" "
    "level=\"WARN\" thread=\"Main thread\">\n"
    "  <log4j:Message><![CDATA[Low memory]]></log4j:Message>\n"
    "</log4j:Event>\n";

// The message goes into the CDATA section as it stands, so it must not contain "]]>". The level is
// not normalised either: "ERROR" and "fatal" test that the reader lowers the case. The line feed
// at the end has the same effect as in kEvent; callers that want no left-over row remove it with
// pop_back().
std::string EventWith(const std::string& message,
                      const std::string& level = "INFO") {
  return "<log4j:Event logger=\"game\" timestamp=\"1482000000000\" level=\"" +
         level + "\" thread=\"main\"><log4j:Message><![CDATA[" + message +
         "]]></log4j:Message></log4j:Event>\n";
}

// A log row without its time stamp, which differs from run to run and would make whole-list
// comparisons impossible.
struct Entry {
  std::string source, level, logger, thread, message;
};

// Lets EXPECT_EQ compare whole vectors of entries, so a missing, extra or misplaced row fails the
// test as well as a wrong field.
bool operator==(const Entry& a, const Entry& b) {
  return a.source == b.source && a.level == b.level && a.logger == b.logger &&
         a.thread == b.thread && a.message == b.message;
}

// Found by GoogleTest through argument-dependent lookup; without it a failed comparison would
// print the entries as raw bytes.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "{" << e.source << ", " << e.level << ", " << e.logger << ", "
             << e.thread << ", \"" << e.message << "\"}";
}

// What a line of plain output becomes: it carries no level or thread of its own, so it is expected
// as "info" with an empty thread.
Entry Plain(const std::string& message) {
  return {"game", "info", "game", "", message};
}

Entry Closed(int status) {
  return {"launcher", "info", "launcher", "main",
          "Process closed with exit code " + std::to_string(status)};
}

// Output that had no line end or closing tag when the game ended. It is expected under the
// launcher's name, not the game's, and after the Closed() entry.
Entry LeftOver(const std::string& message) {
  return {"launcher", "info", "launcher", "main", message};
}

std::vector<Entry> Entries(const std::vector<Row>& rows) {
  std::vector<Entry> result;
  for (const Row& row : rows)
    result.push_back(
        {row.source, row.level, row.logger, row.thread, row.message});
  return result;
}

// Chunks in, entries out: each case ends with exit status 0, so the rows end
// with the exit line and whatever output had no end.
TEST_F(GameOutputTest, ChunksBecomeOneEntryPerLineOrEvent) {
  // The segment runs from the last delimiter to the next closing tag, so the plain line and the
  // well-formed event after it are rejected as one. The error entry must carry this text
  // unchanged, line feed included.
  const std::string rejectedSegment =
      "Loading natives\n<log4j:Event logger=\"game\" timestamp=\"1\" "
      "level=\"INFO\" thread=\"main\"><log4j:Message><![CDATA[x]]>"
      "</log4j:Message></log4j:Event>";
  struct Case {
    const char* name;
    bool xml;
    std::vector<std::string> chunks;
    std::vector<Entry> entries;
  };
  const std::string umlauts = EventWith("gr\xC3\xBC\xC3\x9F");
  // Cuts inside a character: "gr" takes two bytes and the third is C3, so the first chunk ends
  // with C3 and the second begins with BC. Decoding each chunk by itself would damage the letter.
  const size_t inside = umlauts.find("gr") + 3;
  // The exit line comes before the left-over in the expected lists: "abc" and "def\nghi" give
  // "abcdef", then the exit line, then "ghi". XML cases whose last event comes from EventWith or
  // kEvent therefore end with a left-over "\n".
  const std::vector<Case> cases = {
      {"a line over two chunks",
       false,
       {"abc", "def\nghi"},
       {Plain("abcdef"), Closed(0), LeftOver("ghi")}},
      {"CR LF", false, {"line\r\n"}, {Plain("line"), Closed(0)}},
      {"empty and padded lines",
       false,
       {"\n  padded \t\n"},
       {Plain(""), Plain("padded"), Closed(0)}},
      // Every ASCII space is trimmed, a no-break space (U+00A0) is text.
      {"other spaces",
       false,
       {"\v\f\r \xC2\xA0x\xC2\xA0\t\v\f\r\n"},
       {Plain("\xC2\xA0x\xC2\xA0"), Closed(0)}},
      {"several lines in one chunk",
       false,
       {"a\nb\nc\n"},
       {Plain("a"), Plain("b"), Plain("c"), Closed(0)}},
      {"the line end alone", false, {"x", "\n"}, {Plain("x"), Closed(0)}},
      {"a character split over chunks",
       false,
       {"gr\xC3", "\xBC\xC3", "\x9F\n"},
       {Plain("gr\xC3\xBC\xC3\x9F"), Closed(0)}},
      {"left-over output is logged untrimmed",
       false,
       {"  tail  "},
       {Closed(0), LeftOver("  tail  ")}},
      {"an event split inside its closing tag",
       true,
       {std::string(kEvent).substr(0, 40), std::string(kEvent).substr(40, 70),
        std::string(kEvent).substr(110)},
       {{"game", "warn", "net.game.Client", "Main thread", "Low memory"},
        Closed(0),
        LeftOver("\n")}},
      {"two events in one chunk",
       true,
       {EventWith("first", "ERROR") + EventWith("second", "fatal")},
       {{"game", "error", "game", "main", "first"},
        {"game", "fatal", "game", "main", "second"},
        Closed(0),
        LeftOver("\n")}},
      {"a character split inside an event",
       true,
       {umlauts.substr(0, inside), umlauts.substr(inside)},
       {{"game", "info", "game", "main", "gr\xC3\xBC\xC3\x9F"},
        Closed(0),
        LeftOver("\n")}},
      {"a plain line before an event spoils it; reading goes on",
       true,
       {rejectedSegment, EventWith("after")},
       {{"game", "error", "game", "", rejectedSegment},
        {"launcher", "error", "monitor", "Process Monitor", "expected <"},
        {"game", "info", "game", "main", "after"},
        Closed(0),
        LeftOver("\n")}},
      {"a malformed attribute",
       true,
       {"<log4j:Event level=INFO><log4j:Message>x</log4j:Message>"
        "</log4j:Event>"},
       {{"game", "error", "game", "",
         "<log4j:Event level=INFO><log4j:Message>x</log4j:Message>"
         "</log4j:Event>"},
        {"launcher", "error", "monitor", "Process Monitor", "expected ' or \""},
        Closed(0)}},
      {"an event without values",
       true,
       {"<log4j:Event></log4j:Event>"},
       {{"game", "info", "", "", ""}, Closed(0)}},
      {"entities in the message",
       true,
       {"<log4j:Event level=\"warn\"><log4j:Message>a &lt;b&gt; &amp; c"
        "</log4j:Message></log4j:Event>"},
       {{"game", "warn", "", "", "a <b> & c"}, Closed(0)}},
      {"an unfinished event at the end",
       true,
       {"<log4j:Event level="},
       {Closed(0), LeftOver("<log4j:Event level=")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The window is shared by the cases and LogRows reads what it has gathered, so rows of the
    // previous case would otherwise be counted again.
    window->ClearMessages();
    Start(c.xml);
    // One Output call per chunk keeps the chunk borders exactly where the case puts them, which a
    // real pipe would not promise.
    for (const std::string& chunk : c.chunks)
      process->Output(chunk);
    process->Exit(0);
    EXPECT_EQ(c.entries, Entries(LogRows(window)));
    EXPECT_EQ(std::vector<std::string>{"finished"}, Outcome());
  }
}

// An event nested `inner` levels below its message: 2 + inner levels in all.
std::string NestedEvent(int inner, const std::string& open = "<a>") {
  // The event is level 1 and its message level 2, so inner = 62 reaches level 64 and 63 reaches
  // 65. Each `open` must leave exactly one <a> unclosed, because one </a> is added per level;
  // "<a><b/>" does so and also puts a self-closing element one level deeper than its <a>.
  std::string event = "<log4j:Event level=\"INFO\"><log4j:Message>";
  for (int i = 0; i < inner; ++i)
    event += open;
  event += "x";
  for (int i = 0; i < inner; ++i)
    event += "</a>";
  return event + "</log4j:Message></log4j:Event>";
}

// Whatever a game or a mod prints becomes part of the next event. One that
// nests deeper than 64 levels is rejected like any malformed event before
// the parser, which recurses per level, could exhaust the reader's stack.
TEST_F(GameOutputTest, DeeplyNestedEventsAreRejectedUnparsed) {
  const std::string rejected = "XML event nested deeper than 64 levels";
  struct Case {
    const char* name;
    std::string event;
    // Whether the event is within the limit and gives a normal entry, or is turned down with its
    // text and a reason.
    bool parsed;
  } cases[] = {
      {"64 levels", NestedEvent(62), true},
      {"65 levels", NestedEvent(63), false},
      {"self-closing at level 65", NestedEvent(62, "<a><b/>"), false},
      {"self-closing at level 64", NestedEvent(61, "<a><b/>"), true},
      {"levels behind comments and CDATA",
       NestedEvent(70, "<!-- <c> --><![CDATA[</a>]]><a>"), false},
      {"levels behind closing tags above the event",
       "</x></x></x>" + NestedEvent(70), false},
      {"quoted \">\" in attributes", NestedEvent(70, "<a v='>' w=\"/>\">"),
       false},
      // About 300 KB, below the line cap: it used to end the launcher.
      {"100,000 levels", NestedEvent(100000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->ClearMessages();
    Start(true);
    std::string after = EventWith("after");
    after.pop_back();  // no left-over after the exit line
    // The second event follows in the same chunk, so it also shows that the rejection consumes
    // exactly the first event and nothing behind it.
    process->Output(c.event + after);
    process->Exit(0);
    std::vector<Entry> entries = Entries(LogRows(window));
    // Parsed: the event, "after" and the exit line make 3. Rejected: the event's raw text, the
    // reason, "after" and the exit line make 4.
    EXPECT_EQ(c.parsed ? 3u : 4u, entries.size());
    // The checks below index from both ends; with fewer rows, size() - 2 could wrap around and
    // read outside the vector.
    if (entries.size() < 3)
      continue;
    if (c.parsed) {
      EXPECT_EQ("info", entries[0].level);
      EXPECT_EQ("game", entries[0].source);
    } else {
      // The raw text is kept in full as an error of the game, and the launcher's reason follows as
      // an entry of its own.
      EXPECT_EQ((Entry{"game", "error", "game", "", c.event}), entries[0]);
      EXPECT_EQ(
          (Entry{"launcher", "error", "monitor", "Process Monitor", rejected}),
          entries[1]);
    }
    // Reading goes on with the next event.
    EXPECT_EQ("after", entries[entries.size() - 2].message);
    EXPECT_EQ(Closed(0), entries.back());
  }
}

// A local time zone far from UTC while it exists, so that a local stamp
// cannot pass for a UTC one.
class ScopedTimeZone {
 public:
  // Changes the environment of the whole process, so no other thread may read or write it
  // meanwhile. The old value is copied before setenv, which may invalidate the pointer getenv
  // returned.
  explicit ScopedTimeZone(const char* zone) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    setenv("TZ", zone, 1);
    // The C library caches the zone; tzset makes it read TZ again, here and after the restore.
    tzset();
  }
  ~ScopedTimeZone() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Keeps an unset TZ apart from an empty one: the first must be removed again, the second set to
  // "".
  bool had_;
  std::string old_;
};

// The process does not exit in this test, so the row counts contain no exit line: three events
// give 3 rows and one plain line gives 1.
TEST_F(GameOutputTest, EventsKeepTheirTimestampAndOtherEntriesTakeUtcNow) {
  // In the POSIX notation a minus sign means east of Greenwich, so local time is UTC plus 5:45. A
  // local stamp would be 20,700,000 ms ahead and miss the 60,000 ms window below. The destructor
  // restores the zone even when an ASSERT leaves the test early.
  ScopedTimeZone zone("XYZ-05:45");
  Start(true);
  // Milliseconds since 1970 in UTC, taken before the output is fed in, so it is a lower bound for
  // stamps made from the clock.
  const long long before =
      (boost::posix_time::microsec_clock::universal_time() -
       boost::posix_time::ptime(boost::gregorian::date(1970, 1, 1)))
          .total_milliseconds();
  process->Output(kEvent);
  process->Output(
      "<log4j:Event timestamp=\"soon\"><log4j:Message>bad time"
      "</log4j:Message></log4j:Event>"
      "<log4j:Event timestamp=\"-5\"><log4j:Message>before 1970"
      "</log4j:Message></log4j:Event>");
  std::vector<Row> rows = LogRows(window);
  // The line feed behind kEvent now stands in front of the next event; a count of 3 shows that
  // white space there, unlike text, does not spoil it.
  ASSERT_EQ(3u, rows.size());
  EXPECT_EQ("1482000000123", rows[0].ms);
  // "soon" is no number and "-5" lies before 1970; neither is kept, and both rows take the current
  // time instead.
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].message);
    EXPECT_GE(std::stoll(rows[i].ms), before);
    EXPECT_LE(std::stoll(rows[i].ms), before + 60000);
  }

  // Plain lines are stamped in UTC too.
  window->ClearMessages();
  Start(false);
  process->Output("plain\n");
  rows = LogRows(window);
  ASSERT_EQ(1u, rows.size());
  EXPECT_GE(std::stoll(rows[0].ms), before);
  EXPECT_LE(std::stoll(rows[0].ms), before + 60000);
}

// The exit status and the marker among the last lines decide the report.
TEST_F(GameOutputTest, CrashReportsAreFoundAmongTheLastLines) {
  const fs::path report = Write("crash-1.txt", "---- Crash Report ----\n");
  const fs::path other = Write("crash-2.txt", "second report");
  const fs::path missing = dir / "missing.txt";
  const fs::path folder = dir / "folder.txt";
  fs::create_directories(folder);
  // A blocking open of a FIFO for reading waits for a writer, and none comes here. Code that
  // opened the report that way would hang the test instead of failing it.
  const fs::path fifo = dir / "fifo.txt";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  auto marker = [](const fs::path& path) {
    return CRASH_HEADER + path.string() + "\n";
  };

  struct Case {
    const char* name;
    bool xml;
    std::vector<std::string> chunks;
    int status;
    // {"finished"}, or {"crashed", path, text}. Path and text are empty without a marker; an
    // unreadable report still gives its path.
    std::vector<std::string> outcome;
    const char* error;  // part of an ERROR line expected in the log
  };
  // The window is five lines: the marker followed by 1 to 4 is the fifth from the end and counts,
  // while one more line pushes it out. Output without a line end counts as the newest line. With
  // several markers the path comes from the last one, but the text from the last report that could
  // be read.
  const std::vector<Case> cases = {
      {"exit 0 with the marker: finished",
       false,
       {"a\n", marker(report), "b\n"},
       0,
       {"finished"},
       nullptr},
      {"exit 1 with the marker in the last five",
       false,
       {marker(report), "1\n2\n3\n4\n"},
       1,
       {"crashed", report.string(), "---- Crash Report ----\n"},
       nullptr},
      {"the marker six lines before the end",
       false,
       {marker(report), "1\n2\n3\n4\n5\n"},
       1,
       {"crashed", "", ""},
       nullptr},
      {"no marker at all", false, {"bye\n"}, 255, {"crashed", "", ""}, nullptr},
      {"the marker on output without a line end",
       false,
       {"1\n2\n3\n4\n5\n", CRASH_HEADER + report.string() + "  "},
       1,
       {"crashed", report.string(), "---- Crash Report ----\n"},
       nullptr},
      {"the marker inside a line, path trimmed",
       false,
       {"[main] " + CRASH_HEADER + "  " + report.string() + " \r\n"},
       1,
       {"crashed", report.string(), "---- Crash Report ----\n"},
       nullptr},
      {"a later marker wins",
       false,
       {marker(report), marker(other)},
       1,
       {"crashed", other.string(), "second report"},
       nullptr},
      {"a later unreadable marker keeps the earlier text",
       false,
       {marker(report), marker(missing)},
       1,
       {"crashed", missing.string(), "---- Crash Report ----\n"},
       "No such file or directory"},
      {"a missing report",
       false,
       {marker(missing)},
       1,
       {"crashed", missing.string(), ""},
       "No such file or directory"},
      {"a folder named as the report",
       false,
       {marker(folder)},
       1,
       {"crashed", folder.string(), ""},
       "Is a directory"},
      {"a FIFO named as the report",
       false,
       {marker(fifo)},
       1,
       {"crashed", fifo.string(), ""},
       "Couldn't read crash report at"},
      {"the marker in an event's message",
       true,
       {EventWith(CRASH_HEADER + report.string(), "FATAL")},
       1,
       {"crashed", report.string(), "---- Crash Report ----\n"},
       nullptr},
      {"a signal's number as the status",
       false,
       {marker(report)},
       9,
       {"crashed", report.string(), "---- Crash Report ----\n"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser->ClearMessages();
    // Created anew for each case, so an error logged by an earlier case cannot satisfy a later
    // one.
    cef_test::ScopedLogCapture capture;
    Start(c.xml);
    for (const std::string& chunk : c.chunks)
      process->Output(chunk);
    process->Exit(c.status);
    EXPECT_EQ(c.outcome, Outcome());
    bool logged = false;
    for (const cef_test::ScopedLogCapture::Line& line : capture.lines()) {
      // c.error must be tested before it is passed to find, which may not be given a null pointer.
      if (line.message.find("Couldn't read crash report at") == 0 && c.error &&
          line.message.find(c.error) != std::string::npos) {
        EXPECT_EQ(cef::logging::LOG_ERROR, line.severity);
        logged = true;
      }
    }
    EXPECT_EQ(c.error != nullptr, logged);
  }
}

// The file holds the limit plus 10 bytes of 'r' and then "END", 4194317 bytes in all. The report
// must be cut, not refused, and the log must say so.
TEST_F(GameOutputTest, CrashReportsAreCutAt4MiB) {
  const std::string big(GameCallbacks::MAX_CRASH_REPORT_SIZE + 10, 'r');
  const fs::path report = Write("big.txt", big + "END");
  cef_test::ScopedLogCapture capture;
  Start(false);
  process->Output(CRASH_HEADER + report.string() + "\n");
  process->Exit(1);
  std::vector<std::string> outcome = Outcome();
  ASSERT_EQ(3u, outcome.size());
  // Compared before the text, so a wrong cut shows up as two readable numbers.
  EXPECT_EQ(GameCallbacks::MAX_CRASH_REPORT_SIZE, outcome[2].size());
  EXPECT_EQ(big.substr(0, GameCallbacks::MAX_CRASH_REPORT_SIZE), outcome[2]);
  EXPECT_TRUE(capture.Contains("only the first 4194304 are kept"));
}

TEST_F(GameOutputTest, TheExitLineAndLeftOverReachTheWindowBeforeItIsReleased) {
  cef_test::ScopedLogCapture capture;
  Start(false);
  process->Output("last words");
  process->Exit(1);
  EXPECT_THAT(Messages(LogRows(window)),
              ElementsAre("Process closed with exit code 1", "last words"));
  // Released: what the instance logs now is held back.
  callbacks->Log(LogEntry(LogEntry::LEVEL_INFO, "after the end"));
  EXPECT_EQ(2u, LogRows(window).size());
  ASSERT_EQ(1u, finish.calls().size());
  // Exit status 1 counts as a crash, and the launcher is asked to reopen; the game that exits with
  // 0 further down expects false.
  EXPECT_TRUE(finish.calls()[0].reopen);
}

// Expected rows: the warning, the kept head, in XML mode also the parser's error, then "next" and
// the exit line. The checks on the last two count from the end because of that extra row.
TEST_F(GameOutputTest, AnEndlessLineIsCutAt1MiB) {
  for (bool xml : {false, true}) {
    SCOPED_TRACE(xml ? "xml" : "plain");
    window->ClearMessages();
    Start(xml);
    const std::string delimiter = xml ? "</log4j:Event>" : "\n";
    const std::string head(GameOutputParser::MAX_PARTIAL_OUTPUT_SIZE, 'h');
    // Fills the buffer to exactly 1048576 bytes; the chunk of 'x' after it is what goes past the
    // limit.
    process->Output(head);
    process->Output(std::string(70000, 'x'));
    // The delimiter that ends the long line is split over two chunks.
    const size_t split = delimiter.size() / 2;
    std::string next = xml ? EventWith("next") : "next\n";
    if (xml)
      next.pop_back();  // no left-over after the exit line
    process->Output(std::string(70000, 'y') + delimiter.substr(0, split));
    process->Output(delimiter.substr(split) + next);
    process->Exit(0);
    std::vector<Row> rows = LogRows(window);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ("warn", rows[0].level);
    EXPECT_EQ(
        "Game output without an end passed 1048576 bytes; the rest of it is "
        "dropped",
        rows[0].message);
    // The head stands for the long line (in XML mode it cannot be parsed).
    EXPECT_EQ(0u, rows[1].message.find(std::string(1000, 'h')));
    // The delimiter is allowed for because in XML mode the closing tag may be part of the logged
    // segment.
    EXPECT_LE(rows[1].message.size(),
              GameOutputParser::MAX_PARTIAL_OUTPUT_SIZE + delimiter.size());
    // Neither the head nor either delimiter contains an 'x', so one found here could come only
    // from the dropped part.
    EXPECT_EQ(std::string::npos, rows[1].message.find('x'));
    EXPECT_EQ("next", rows[rows.size() - 2].message);
    EXPECT_EQ("Process closed with exit code 0", rows.back().message);
  }
}

// The backslashes are doubled so that the shell's printf, not the C++ compiler, turns them into CR
// and LF.
TEST_F(GameProcessTest, APlainGameRunsToItsEnd) {
  Play(
      Script("echo 'Setting user: Player'\n"
             "printf 'TLRender 2.9\\r\\n'\n"
             "printf 'no line end'\n"
             "exit 0\n"));
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("ready", "playing", "finished"));
  EXPECT_THAT(Messages(LogRows(window)),
              ElementsAre("Setting user: Player", "TLRender 2.9",
                          "Process closed with exit code 0", "no line end"));
  // The natives folder must be gone once the game has ended; the crash and the failed start below
  // expect the same.
  EXPECT_FALSE(fs::exists(natives));
  ASSERT_EQ(1u, finish.calls().size());
  EXPECT_FALSE(finish.calls()[0].crash);
  EXPECT_FALSE(finish.calls()[0].reopen);
}

// The script writes the report itself before it prints the marker, so the file exists by the time
// the exit status makes the launcher look for it.
TEST_F(GameProcessTest, ACrashingGameReportsItsCrashReport) {
  const fs::path report = dir / "crash-reports" / "crash-2016.txt";
  Play(Script("mkdir -p '" + report.parent_path().string() + "'\n" +
              "printf 'java.lang.NullPointerException\\n' > '" +
              report.string() + "'\n" + "echo '" + CRASH_HEADER +
              report.string() + "'\n" + "exit 3\n"));
  std::vector<cef_test::SentMessage> sent =
      browser->MessagesNamed(GameCallbacks::MESSAGE_NAME);
  ASSERT_EQ(3u, sent.size());
  // The raw string keeps the backslash, so \n here is the JSON escape for the report's line feed.
  // The path is inserted unescaped, which requires a test folder without quotes or backslashes in
  // its name.
  EXPECT_EQ(R"([7,"crashed",[3,"1.12.2",")" + report.string() +
                R"(","java.lang.NullPointerException\n"]])",
            sent[2].json);
  EXPECT_FALSE(fs::exists(natives));
  ASSERT_EQ(1u, finish.calls().size());
  EXPECT_TRUE(finish.calls()[0].reopen);
}

// The shell kills itself with signal 9, and the status is expected as the bare 9, not as the 137 a
// shell would show. That is not 0, so the end is a crash, here without any marker. printf '%s'
// passes the events on without interpreting them.
TEST_F(GameProcessTest, AGameWritingLog4jEvents) {
  Play(Script("printf '%s' '" + std::string(kEvent) + EventWith("Stopping!") +
              "'\nkill -9 $$\n"),
       true);
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("ready", "playing", "crashed"));
  EXPECT_THAT(Messages(LogRows(window)),
              ElementsAre("Low memory", "Stopping!",
                          "Process closed with exit code 9", "\n"));
}

// The same nesting on the output reader's own thread, from a real process.
TEST_F(GameProcessTest, ADeeplyNestedEventFromAGameIsRejected) {
  // Goes through a file and cat, which keeps the long text out of the script. At 7 bytes per level
  // it is about 700,000 bytes, below the 1048576 where output is cut, so the nesting limit is what
  // rejects it.
  const fs::path event = Write("event.xml", NestedEvent(100000));
  Play(Script("cat '" + event.string() + "'\nprintf '%s' '" +
              EventWith("Stopping!") + "'\nexit 0\n"),
       true);
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("ready", "playing", "finished"));
  std::vector<std::string> messages = Messages(LogRows(window));
  // The rejected text, the reason, "Stopping!", the exit line and the left-over "\n".
  ASSERT_EQ(5u, messages.size());
  EXPECT_EQ("XML event nested deeper than 64 levels", messages[1]);
  EXPECT_EQ("Stopping!", messages[2]);
}

// The preparation succeeds and the start fails, so "ready" is followed by "failed" with no
// "playing" between them.
TEST_F(GameProcessTest, AGameThatCannotRunIsReportedAsFailed) {
  const fs::path notExecutable = Write("game.bin", "not a program");
  Play(Process::Create(notExecutable, {}));
  EXPECT_THAT(CallbackTypes(browser), ElementsAre("ready", "failed"));
  std::vector<cef_test::SentMessage> sent = browser->messages();
  // The failure is the last message sent. Its third argument is a list whose first item is the
  // list of errors, and each error is a dictionary, so this takes the first error.
  CefRefPtr<CefDictionaryValue> error =
      sent.back().arguments->GetList(2)->GetList(0)->GetDictionary(0);
  ASSERT_TRUE(error);
  EXPECT_EQ("cant_run_java", error->GetString("error").ToString());
  // The cleanup must also happen when the game never ran.
  EXPECT_FALSE(fs::exists(natives));
}

}  // namespace
