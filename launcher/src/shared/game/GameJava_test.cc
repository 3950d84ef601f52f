// The fixture game on the JDK's real Java runtime: started by the client
// starter from the served fixture version, and run directly through the game
// callbacks with plain and log4j output.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FixtureStarterTestUtil.h"
#include "GameCallbacksTestUtil.h"
#include "GameOutputTestUtil.h"
#include "shared/game/Process.h"
#include "test_support/wait_until.h"

using namespace starter_test;
using game_test::CallbackTypes;
using game_test::LogRows;
using game_test::Messages;
using game_test::Row;
using std::chrono::milliseconds;
using testing::ElementsAre;

namespace {

// The served fixture version started by the client starter, the game then
// run on Java.
class StarterJavaTest : public FixtureStarterTest {};

// Follows one game through its whole life: prepare, start, play and end, with the reports to the
// page checked at each stage and the natives folder checked before and after the run.
TEST_F(StarterJavaTest,
       TheFixtureGameRunsWithItsNativesAndTheyAreRemovedAtTheEnd) {
  InstanceSetup setup = Version();
  // The game itself checks which natives it finds, and its "natives check passed" line is looked
  // up in the log at the end of the test.
  setup.gameCommandLine = {"--expect-natives", fx::kExpectedNatives,
                           "--forbid-natives", fx::kForbiddenNatives};
  std::shared_ptr<ClientStarter> starter =
      setup.Build(callbacks_, work_.path());
  starter->Prepare();
  // Waiting for either report lets a failed preparation end the wait at once; the next check then
  // tells the two apart.
  ASSERT_TRUE(
      WaitForReport(browser_, {"ready", "failed"}, milliseconds(20000)));
  ASSERT_EQ(1u, ReportsOf(browser_, "ready").size())
      << AllErrorIds(browser_)[0];

  // The pair holds the game callbacks and the running process; the test needs both to go on.
  GameStarter::StartResult result = AwaitStart(starter->Start());
  ASSERT_TRUE(result.first && result.second) << AllErrorIds(browser_).size();
  EXPECT_FALSE(ReportsOf(browser_, "progress").empty());
  // The path is kept now because the same folder is looked for again after the game has ended.
  const fs::path nativesDir = starter->GetNativesDir();
  ASSERT_TRUE(fs::is_directory(nativesDir));
  // The description on disk must equal the served text exactly, not just mean the same.
  EXPECT_EQ(fx::VersionJson(server_.BaseUrl()),
            ReadFile(work_.path() / "versions/fixture-1.0/fixture-1.0.json"));

  // Atomic because the finish function may run on another thread than the one that waits here.
  std::atomic<bool> finished(false);
  // The null takes the place of the analytics service, so this run has no heartbeat.
  result.first->OnPlaying(
      result.second, nullptr,
      [&finished](CefRefPtr<CefDictionaryValue> crash, bool reopen) {
        EXPECT_FALSE(crash);
        EXPECT_FALSE(reopen);
        finished = true;
      });
  ASSERT_TRUE(tessaline_test::WaitUntil([&] { return finished.load(); }))
      << "the game did not end";

  EXPECT_EQ(1u, ReportsOf(browser_, "playing").size());
  EXPECT_EQ(1u, ReportsOf(browser_, "finished").size());
  EXPECT_TRUE(ReportsOf(browser_, "crashed").empty());
  EXPECT_TRUE(AllErrorIds(browser_).empty());
  EXPECT_FALSE(fs::exists(nativesDir)) << "removed when the game ended";

  // The game's lines, read as log4j events, wait for a log window.
  CefRefPtr<cef_test::RecordingBrowser> logWindow =
      cef_test::RecordingBrowser::Create();
  // The rows are read straight after this call, so the stored lines have to be sent to the window
  // before it returns.
  callbacks_->SetLogListener(logWindow);
  std::vector<cef_test::SentMessage> rows =
      logWindow->MessagesNamed("game_instance_log");
  // All stored lines arrive in a single message, which is why both texts are searched for in the
  // first one.
  ASSERT_EQ(1u, rows.size());
  EXPECT_NE(std::string::npos, rows[0].json.find(fx::kGameBanner));
  EXPECT_NE(std::string::npos, rows[0].json.find("natives check passed"));
}

// The game is told to write a crash report and to exit with 1; the page must then get a "crashed"
// report in place of "finished".
TEST_F(StarterJavaTest, ACrashReportsTheInstancesOwnVersionAndItsReport) {
  InstanceSetup setup = Version();
  const fs::path report = work_.path() / "crash-reports" / "crash-1.txt";
  setup.gameCommandLine = {"--crash", report.string(), "--exit", "1"};
  std::shared_ptr<ClientStarter> starter =
      setup.Build(callbacks_, work_.path());
  starter->Prepare();
  ASSERT_TRUE(
      WaitForReport(browser_, {"ready", "failed"}, milliseconds(20000)));
  GameStarter::StartResult result = AwaitStart(starter->Start());
  ASSERT_TRUE(result.first && result.second);

  std::atomic<bool> finished(false);
  result.first->OnPlaying(
      result.second, nullptr,
      [&finished](CefRefPtr<CefDictionaryValue>, bool) { finished = true; });
  ASSERT_TRUE(tessaline_test::WaitUntil([&] { return finished.load(); }))
      << "the game did not end";

  // [token, version id, report path, report text]
  std::vector<Report> crashed = ReportsOf(browser_, "crashed");
  ASSERT_EQ(1u, crashed.size());
  ASSERT_TRUE(crashed[0].args);
  // The expected id comes from the setup, so the report must name the version of the instance that
  // was started.
  EXPECT_EQ(setup.versionId, crashed[0].args->GetString(1).ToString());
  EXPECT_EQ(report.string(), crashed[0].args->GetString(2).ToString());
  EXPECT_FALSE(crashed[0].args->GetString(3).empty());
  EXPECT_TRUE(ReportsOf(browser_, "finished").empty());
}

// The fixture game run directly through the game callbacks, its log window
// open from the start.
class JavaGameTest : public game_test::GameProcessTest {};

// The fixture game on the real Java runtime.
std::shared_ptr<Process> JavaGame(const std::vector<std::string>& switches,
                                  bool xml) {
  namespace fixtures = tessaline_fixtures;
  // The class path joins the game's jar and its library with ":", the separator on Unix systems.
  std::vector<std::string> arguments = {
      "-cp", std::string(fixtures::kClientJar) + ":" + fixtures::kLibraryJar};
  // With xml set, the game gets the served log4j configuration and writes its lines as events;
  // without it the lines are plain text.
  if (xml) {
    arguments.push_back(std::string("-Dlog4j.configurationFile=") +
                        fixtures::kServerRoot + "/log_configs/" +
                        fixtures::kLogConfigId);
  }
  // Java treats what follows the main class as arguments of the program, so the runtime's options
  // have to stand before it and the game's switches after it.
  arguments.push_back(fixtures::kMainClass);
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  return Process::Create(fixtures::kJava, arguments);
}

TEST_F(JavaGameTest, TheJavaGameWithPlainLines) {
  Play(JavaGame({"--unicode", "--say", "hello", "--exit", "0"}, false));
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("ready", "playing", "finished"));
  // The first two lines come from the game without being asked for, the next two follow the order
  // of the switches, and the last is added when the process closes. The literal is split after
  // \x9F because a hex escape takes in every hex digit that follows, and the "e" is one.
  EXPECT_THAT(Messages(LogRows(window)),
              ElementsAre(tessaline_fixtures::kGameBanner,
                          tessaline_fixtures::kGameGreeting,
                          "unicode: Gr\xC3\xBC\xC3\x9F"
                          "e, "
                          "\xE4\xB8\x96\xE7\x95\x8C \xE2\x9C\x93",
                          "hello", "Process closed with exit code 0"));
  EXPECT_FALSE(fs::exists(natives));
}

TEST_F(JavaGameTest, TheJavaGameWritingEventsAndCrashing) {
  const fs::path report = dir / "crash-reports" / "crash-fixture.txt";
  // The logger, thread and timestamp switches supply the fields of the "boom" event checked below.
  // The last argument of Play is true here, in step with the event output chosen for the game.
  Play(JavaGame({"--logger", "net.game.Client", "--thread", "Main thread",
                 "--timestamp", "1482000000123", "--log", "ERROR", "boom",
                 "--crash", report.string(), "--exit", "1"},
                true),
       true);
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("ready", "playing", "crashed"));
  std::vector<Row> rows = LogRows(window);
  // Stops the test before rows up to index 4 are read; more rows than five are accepted.
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(tessaline_fixtures::kGameBanner, rows[0].message);
  EXPECT_EQ("game", rows[0].source);
  // The banner is row 0 and the event is row 2; row 1 is left unchecked.
  EXPECT_EQ("boom", rows[2].message);
  EXPECT_EQ("error", rows[2].level);
  EXPECT_EQ("net.game.Client", rows[2].logger);
  EXPECT_EQ("Main thread", rows[2].thread);
  // The timestamp has to come through as the same text the game was given.
  EXPECT_EQ("1482000000123", rows[2].ms);
  // The line that announces the crash is the header directly followed by the report's path, and it
  // comes before the exit line.
  EXPECT_EQ(CRASH_HEADER + report.string(), rows[3].message);
  EXPECT_EQ("Process closed with exit code 1", rows[4].message);

  std::vector<std::string> outcome = Outcome();
  ASSERT_EQ(3u, outcome.size());
  EXPECT_EQ(report.string(), outcome[1]);
  // The text handed over must equal the file on disk, and a find result of 0 below means that it
  // begins with the report's heading.
  EXPECT_EQ(tessaline_fixtures::ReadFile(report.string()), outcome[2]);
  EXPECT_EQ(0u, outcome[2].find("---- Fixture Crash Report ----"));
}

}  // namespace
