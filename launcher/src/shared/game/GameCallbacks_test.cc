#include "shared/game/GameCallbacks.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include "GameCallbacksTestUtil.h"
#include "include/base/cef_logging.h"
#include "include/test/cef_test_log.h"

namespace fs = boost::filesystem;
using cef_test::RecordingBrowser;
using game_test::CallbackJson;
using game_test::CallbackTypes;
using game_test::FinishRecorder;
using game_test::LogRows;
using game_test::Messages;
using game_test::ScriptedProcess;
using testing::ElementsAre;

namespace {

class GameCallbacksTest : public testing::Test {
 protected:
  // A shared_ptr is a precondition here: OnPlaying gives the process's handlers weak references to
  // the instance, which need a shared owner.
  std::shared_ptr<GameCallbacks> Make(bool reopenAfterClose = false) {
    return std::make_shared<GameCallbacks>(7, browser, reopenAfterClose);
  }

  // A folder with a file inside, as a natives folder.
  fs::path MakeFolder(const std::string& name) {
    // With a file inside, the folder goes only if the removal takes its content too. A name can be
    // used again: create_directories accepts an existing folder and the file is written anew.
    fs::path folder = dir / name;
    fs::create_directories(folder);
    std::ofstream((folder / "libtlrender.so").string()) << "native";
    return folder;
  }

  // Playing with a process that starts fine.
  std::shared_ptr<ScriptedProcess> Play(GameCallbacks& callbacks) {
    auto process = std::make_shared<ScriptedProcess>();
    // Null analytics leaves the heartbeat off. The recorder's function shares ownership of its
    // state, so the instance may keep it for any length of time.
    callbacks.OnPlaying(process, nullptr, finish.Function());
    return process;
  }

  // Must stay declared before `dir`, which is initialised from it; members are built in
  // declaration order.
  game_test::TempDir temp{"callbacks"};
  const fs::path dir = temp.path();
  CefRefPtr<RecordingBrowser> browser = RecordingBrowser::Create();
  FinishRecorder finish;
};

// Leaves the other fields to the entry's defaults, which a later test expects to be source and
// logger "launcher" and thread "main".
LogEntry Line(const std::string& message) {
  return LogEntry(LogEntry::LEVEL_INFO, message);
}

// Every report's message, argument list included, as the page receives it.
TEST_F(GameCallbacksTest, ReportsCarryTheirExactArgumentLists) {
  // `report` may make several calls, but just the last message is compared with `json`. A case can
  // therefore call OnReady first to set the token that the report under test carries.
  struct Case {
    const char* name;
    std::function<void(GameCallbacks&)> report;
    const char* json;
  };
  // Each message reads instance id, type, then the list of the report's own arguments. "failed"
  // has a single argument, the list of errors, so [[]] means one empty error list and not a report
  // without arguments.
  const Case cases[] = {
      {"failed with two errors, in order",
       [](GameCallbacks& c) {
         c.OnFailed({LaunchError(LaunchErrors::GAME_MISSING).WithDetails("a"),
                     LaunchError(LaunchErrors::JAVA_MISSING)});
       },
       R"([7,"failed",[[{"details":"a","error":"game_missing"},)"
       R"({"error":"java_missing"}]]])"},
      {"failed without errors", [](GameCallbacks& c) { c.OnFailed({}); },
       R"([7,"failed",[[]]])"},
      {"ready", [](GameCallbacks& c) { c.OnReady(3, 0, 1234); },
       R"([7,"ready",[3,"0","1234"]])"},
      {"ready beyond 32 bits",
       [](GameCallbacks& c) {
         // Neither count fits the 32-bit integers of a CEF list, and a double would round 2^64 - 1
         // up to 18446744073709551616. As decimal text both arrive digit for digit.
         c.OnReady(3, std::numeric_limits<uint64_t>::max(), 5000000000ULL);
       },
       R"([7,"ready",[3,"18446744073709551615","5000000000"]])"},
      {"progress",
       [](GameCallbacks& c) {
         // The starter's dictionary has no token; the 3 in the expected message is the one stored
         // by this call.
         c.OnReady(3, 0, 0);
         CefRefPtr<CefDictionaryValue> progress = CefDictionaryValue::Create();
         progress->SetString("status", "downloading");
         progress->SetDouble("percent", 12.5);
         progress->SetInt("bytesDownloaded", 10);
         c.OnProgress(progress);
         // The starter's dictionary stays its own.
         EXPECT_EQ(3u, progress->GetSize());
       },
       R"([7,"progress",[3,{"bytesDownloaded":10,"percent":12.5,)"
       R"("status":"downloading"}]])"},
      {"progress before ready carries token -1",
       [](GameCallbacks& c) { c.OnProgress(CefDictionaryValue::Create()); },
       R"([7,"progress",[-1,{}]])"},
      {"finished",
       [](GameCallbacks& c) {
         c.OnReady(4, 0, 0);
         c.OnFinished();
       },
       R"([7,"finished",[4]])"},
      {"crashed with the instance's version id",
       [](GameCallbacks& c) {
         c.SetVersionId("1.12.2");
         c.OnReady(4, 0, 0);
         c.OnCrashed("/work/crash-reports/crash.txt", "Exception in main");
       },
       R"([7,"crashed",[4,"1.12.2","/work/crash-reports/crash.txt",)"
       R"("Exception in main"]])"},
      {"crashed without a report",
       [](GameCallbacks& c) { c.OnCrashed("", ""); },
       R"([7,"crashed",[-1,"","",""]])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser->ClearMessages();
    // A new instance brings the token back to -1. With a shared one, the last case would report
    // the 4 left by the case before it.
    std::shared_ptr<GameCallbacks> callbacks = Make();
    c.report(*callbacks);
    std::vector<std::string> sent = CallbackJson(browser);
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(c.json, sent.back());
    EXPECT_EQ(PID_RENDERER, browser->messages().back().target);
  }
}

TEST_F(GameCallbacksTest, FailedErrorsKeepTheirFileAndDetails) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  callbacks->OnFailed({LaunchError(LaunchErrors::CANT_RUN_JAVA)
                           .WithFile(dir / "java")
                           .WithDetails("no such file")});
  std::vector<cef_test::SentMessage> sent = browser->messages();
  ASSERT_EQ(1u, sent.size());
  // Index 2 of the message is the report's argument list, index 0 of that is the error list, and
  // index 0 of that is the first error.
  CefRefPtr<CefDictionaryValue> error =
      sent[0].arguments->GetList(2)->GetList(0)->GetDictionary(0);
  ASSERT_TRUE(error);
  EXPECT_EQ("cant_run_java", error->GetString("error").ToString());
  EXPECT_EQ("no such file", error->GetString("details").ToString());
  EXPECT_EQ((dir / "java").string(),
            error->GetDictionary("file")->GetString("path").ToString());
}

TEST_F(GameCallbacksTest, EachReportLeavesFromTheThreadThatMadeIt) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  std::thread::id worker;
  // `worker` is written in the thread and read after join, which orders the two without a lock. A
  // report passed to another thread for sending would record a different id.
  std::thread thread([&] {
    worker = std::this_thread::get_id();
    callbacks->OnReady(1, 2, 3);
  });
  thread.join();
  ASSERT_EQ(1u, browser->messages().size());
  EXPECT_EQ(worker, browser->messages()[0].thread);
}

TEST_F(GameCallbacksTest, LogRowsWaitForAListenerAndThenFollowInCallOrder) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  callbacks->OnReady(5, 0, 0);
  // Preparation and downloads log from many threads before any window
  // opens; every line is kept, however many.
  const int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([callbacks, t] {
      for (int i = 0; i < kEach; ++i)
        callbacks->Log(Line(std::to_string(t) + ":" + std::to_string(i)));
    });
  }
  for (std::thread& thread : threads)
    thread.join();

  CefRefPtr<RecordingBrowser> window = RecordingBrowser::Create();
  callbacks->SetLogListener(window);
  std::vector<cef_test::SentMessage> sent = window->messages();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("game_instance_log", sent[0].name);
  EXPECT_EQ(5, sent[0].arguments->GetInt(0));
  std::vector<game_test::Row> rows = LogRows(window);
  ASSERT_EQ(static_cast<size_t>(kThreads * kEach), rows.size());
  // Each thread's lines keep their order.
  std::vector<int> next(kThreads, 0);
  for (const game_test::Row& row : rows) {
    int t = row.message[0] - '0';
    EXPECT_EQ(std::to_string(t) + ":" + std::to_string(next[t]++), row.message);
    EXPECT_EQ("launcher", row.source);
    EXPECT_EQ("info", row.level);
    EXPECT_EQ("main", row.thread);
    EXPECT_EQ("launcher", row.logger);
  }

  // From now on one message per entry, in call order; nothing is held.
  window->ClearMessages();
  callbacks->Log(LogEntry(LogEntry::LEVEL_WARN, "first"));
  callbacks->Log(LogEntry(LogEntry::LEVEL_ERROR, "second"));
  ASSERT_EQ(2u, window->messages().size());
  EXPECT_THAT(Messages(LogRows(window)), ElementsAre("first", "second"));
  EXPECT_EQ("warn", LogRows(window)[0].level);
  // A second window gets an empty backlog: the token only, and the ask for
  // an answer that every backlog makes.
  CefRefPtr<RecordingBrowser> other = RecordingBrowser::Create();
  callbacks->SetLogListener(other);
  EXPECT_THAT(CallbackJson(browser), ElementsAre(R"([7,"ready",[5,"0","0"]])"));
  ASSERT_EQ(1u, other->messages().size());
  EXPECT_EQ("[5,true]", other->messages()[0].json);
  // The previous window hears nothing more.
  callbacks->Log(Line("third"));
  EXPECT_EQ(2u, window->messages().size());
  EXPECT_THAT(Messages(LogRows(other)), ElementsAre("third"));
}

// A game that prints a flood before any window opens: the newest rows up to
// the limit wait, and the window is told how many older ones went.
TEST_F(GameCallbacksTest, TheBacklogKeepsTheNewestRowsUpToItsLimit) {
  // Not into the launcher log: only the backlog is under test.
  cef_test::ScopedMinLogLevel quiet(cef::logging::LOG_WARNING);
  std::shared_ptr<GameCallbacks> callbacks = Make();
  callbacks->OnReady(5, 0, 0);
  // Long lines push the total past the limit, and the number put in front of each tells later
  // which ones survived.
  const std::string text(10000, 'x');
  const int kLines = 2000;  // about 20 MB
  for (int i = 0; i < kLines; ++i)
    callbacks->Log(Line(std::to_string(i) + ":" + text));

  CefRefPtr<RecordingBrowser> window = RecordingBrowser::Create();
  callbacks->SetLogListener(window);
  std::vector<game_test::Row> rows = LogRows(window);
  ASSERT_GT(rows.size(), 100u);
  // Row 0 is the warning, so one fewer line than rows was held. The assertion above keeps the
  // subtraction from wrapping around when there are no rows.
  const size_t kept = rows.size() - 1;
  // Counts just the filler text, which is less than what each row really holds, so the bound does
  // not depend on what else is charged against the limit.
  EXPECT_LE(kept * text.size(), GameCallbacks::MAX_PENDING_LOG_BYTES);
  EXPECT_EQ("warn", rows[0].level);
  EXPECT_EQ(std::to_string(kLines - kept) +
                " older log lines were dropped before this window opened",
            rows[0].message);
  // The newest rows, in order, the last one included.
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(std::to_string(kLines - kept + i - 1) + ":" + text,
              rows[i].message);
  }

  // The count starts afresh for the next window.
  callbacks->SetLogListener(nullptr);
  // The null listener makes this line wait instead of going to `window`. The next window gets it
  // without a warning row, so handing over the first backlog must also reset the count of dropped
  // lines.
  callbacks->Log(Line("later"));
  CefRefPtr<RecordingBrowser> next = RecordingBrowser::Create();
  callbacks->SetLogListener(next);
  EXPECT_THAT(Messages(LogRows(next)), ElementsAre("later"));
}

TEST_F(GameCallbacksTest, LogWritesTheEntryToTheLauncherLog) {
  cef_test::ScopedLogCapture capture;
  std::shared_ptr<GameCallbacks> callbacks = Make();
  callbacks->Log(LogEntry(LogEntry::SOURCE_GAME, LogEntry::LEVEL_WARN, "game",
                          "Main thread", "Low memory",
                          boost::posix_time::microsec_clock::universal_time()));
  EXPECT_TRUE(capture.Contains("game/game (Main thread) warn Low memory"));
}

TEST_F(GameCallbacksTest, UnheardLinesAreKeptForTheFirstMinuteOfPlayOnly) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  // Held before the game starts, so it is in the backlog when the timeout strikes and must be
  // missing from the final check.
  callbacks->Log(Line("before the start"));
  Play(*callbacks);
  const boost::posix_time::ptime now =
      boost::posix_time::second_clock::universal_time();
  // 58 s rather than 59: the clock may pass a second boundary meanwhile.
  callbacks->SetStartTimeForTesting(now - boost::posix_time::seconds(58));
  callbacks->Log(Line("58 s in"));
  CefRefPtr<RecordingBrowser> early = RecordingBrowser::Create();
  // At 60 s the whole backlog goes, and the line with it.
  callbacks->SetStartTimeForTesting(now - boost::posix_time::seconds(60));
  // An age of exactly 60 s is already too old; the limit is not inclusive.
  callbacks->Log(Line("60 s in"));
  callbacks->SetStartTimeForTesting(now - boost::posix_time::seconds(58));
  // With the start moved forward again the line is held, so the timeout is judged anew for an
  // entry and does not turn the holding back off for good.
  callbacks->Log(Line("kept again"));
  callbacks->SetLogListener(early);
  EXPECT_THAT(Messages(LogRows(early)), ElementsAre("kept again"));
}

TEST_F(GameCallbacksTest, BacklogWithinTheFirstMinuteReachesTheWindow) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  // Logged ahead of Play, so it also shows that starting the game keeps the backlog gathered
  // during preparation.
  callbacks->Log(Line("preparing"));
  Play(*callbacks);
  callbacks->SetStartTimeForTesting(
      boost::posix_time::second_clock::universal_time() -
      boost::posix_time::seconds(58));
  callbacks->Log(Line("playing"));
  CefRefPtr<RecordingBrowser> window = RecordingBrowser::Create();
  callbacks->SetLogListener(window);
  EXPECT_THAT(Messages(LogRows(window)), ElementsAre("preparing", "playing"));
}

TEST_F(GameCallbacksTest, ClosedBrowsersReceiveNothing) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  CefRefPtr<RecordingBrowser> window = RecordingBrowser::Create();
  callbacks->SetLogListener(window);
  // Registering has already sent the message with the token, which would spoil the counts below.
  window->ClearMessages();

  // Another browser closing changes nothing.
  callbacks->RemoveBrowser(RecordingBrowser::Create());
  // An alias is a different object for the same browser, so a comparison of pointers instead of
  // IsSame would fail here.
  EXPECT_TRUE(callbacks->IsBrowser(browser->CreateAlias()));
  callbacks->OnReady(1, 0, 0);
  callbacks->Log(Line("heard"));
  EXPECT_EQ(1u, CallbackJson(browser).size());
  EXPECT_EQ(1u, window->messages().size());

  // The closed browsers arrive as other objects for the same browsers.
  callbacks->RemoveBrowser(browser->CreateAlias());
  EXPECT_FALSE(callbacks->IsBrowser(browser));
  // Reports made from here on are dropped, not queued, so the count stays at the one "ready" sent
  // above.
  callbacks->OnReady(1, 0, 0);
  callbacks->OnFailed({LaunchError(LaunchErrors::INTERNAL_ERROR)});
  EXPECT_EQ(1u, CallbackJson(browser).size());
  EXPECT_EQ(1u, window->messages().size());

  callbacks->RemoveBrowser(window->CreateAlias());
  callbacks->Log(Line("held back"));
  EXPECT_EQ(1u, window->messages().size());
  // Entries are held again for the next window.
  CefRefPtr<RecordingBrowser> next = RecordingBrowser::Create();
  callbacks->SetLogListener(next);
  EXPECT_THAT(Messages(LogRows(next)), ElementsAre("held back"));
}

TEST_F(GameCallbacksTest, CrashWithoutABrowserBecomesAPendingCrash) {
  // The setting is false, yet the last check expects true: a crash asks for the launcher to reopen
  // whatever was chosen here.
  std::shared_ptr<GameCallbacks> callbacks = Make(false);
  callbacks->SetVersionId("1.12.2");
  Play(*callbacks);
  // "playing" went out before this, so it is the one report recorded. "crashed" finds no browser,
  // and its content goes to the finish function as a dictionary instead.
  callbacks->RemoveBrowser(browser);
  callbacks->OnCrashed("/work/crash.txt", "boom");
  EXPECT_EQ(std::vector<std::string>{"playing"}, CallbackTypes(browser));
  ASSERT_EQ(1u, finish.calls().size());
  EXPECT_EQ(R"({"crashReport":"boom","crashReportFile":"/work/crash.txt",)"
            R"("versionId":"1.12.2"})",
            game_test::Json(finish.calls()[0].crash));
  EXPECT_TRUE(finish.calls()[0].reopen);
}

TEST_F(GameCallbacksTest, EndingPathsHandTheFinishFunctionTheirFlags) {
  struct Case {
    const char* name;
    bool reopenAfterClose;
    std::function<void(GameCallbacks&)> end;
    bool reopen;
  };
  // "finished" passes the setting through, while "crashed" gives true even with the setting off.
  // No row yields a crash dictionary, because the browser is there to receive the report.
  const Case cases[] = {
      {"finished, no reopen", false, [](GameCallbacks& c) { c.OnFinished(); },
       false},
      {"finished, reopen", true, [](GameCallbacks& c) { c.OnFinished(); },
       true},
      {"crashed with the browser there", false,
       [](GameCallbacks& c) { c.OnCrashed("r", "t"); }, true},
      {"failed after the start", true, [](GameCallbacks& c) { c.OnFailed({}); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FinishRecorder recorder;
    std::shared_ptr<GameCallbacks> callbacks = Make(c.reopenAfterClose);
    // Has to come before `end`: it stores the finish function, and a failure ends the instance
    // only once the game had been started.
    callbacks->OnPlaying(std::make_shared<ScriptedProcess>(), nullptr,
                         recorder.Function());
    c.end(*callbacks);
    ASSERT_EQ(1u, recorder.calls().size());
    EXPECT_FALSE(recorder.calls()[0].crash);
    EXPECT_EQ(c.reopen, recorder.calls()[0].reopen);
  }
}

TEST_F(GameCallbacksTest, OnlyTheFirstEndingRemovesFilesAndFinishes) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  fs::path natives = MakeFolder("natives-1");
  callbacks->RemoveOnFinish(natives);
  Play(*callbacks);
  EXPECT_TRUE(fs::exists(natives));
  callbacks->OnFinished();
  EXPECT_FALSE(fs::exists(natives));
  ASSERT_EQ(1u, finish.calls().size());

  // Put back under the path that was registered, so a second removal would show. The later calls
  // still send their reports; just the ending behind them runs once.
  MakeFolder("natives-1");
  callbacks->OnFinished();
  callbacks->OnCrashed("r", "t");
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("playing", "finished", "finished", "crashed"));
  EXPECT_TRUE(fs::exists(natives));
  EXPECT_EQ(1u, finish.calls().size());
}

TEST_F(GameCallbacksTest, FailureBeforeTheGameStartsEndsNothing) {
  std::shared_ptr<GameCallbacks> callbacks = Make();
  fs::path natives = MakeFolder("natives-2");
  callbacks->RemoveOnFinish(natives);
  // OnPlaying has not run, so this sends its report and leaves the registered folder in place.
  callbacks->OnFailed({LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)});
  EXPECT_TRUE(fs::exists(natives));
  EXPECT_TRUE(finish.calls().empty());
}

TEST_F(GameCallbacksTest, CleanupLogsAFailureAndGoesOnWithTheNextPath) {
  cef_test::ScopedLogCapture capture;
  std::shared_ptr<GameCallbacks> callbacks = Make();
  // Linux file names are limited to 255 bytes, so removing a 300-byte name fails with
  // ENAMETOOLONG, which is error 36 in the expected log line. No file has to be created for that.
  const fs::path unremovable = dir / std::string(300, 'n');
  fs::path natives = MakeFolder("natives-3");
  // Registered ahead of `natives`, so that folder goes only if the loop continues after a failure.
  callbacks->RemoveOnFinish(unremovable);
  callbacks->RemoveOnFinish(natives);
  callbacks->CleanupFiles();
  EXPECT_FALSE(fs::exists(natives));
  EXPECT_TRUE(capture.Contains("Couldn't remove \"" + unremovable.string() +
                               "\": system:36"));
}

// What OnPlaying reports when the process cannot be watched or started.
TEST_F(GameCallbacksTest, ProcessFailuresEndTheInstanceAsFailed) {
  // `script` makes one step of OnPlaying fail. `has_file` says whether the error names the
  // executable, which ScriptedProcess gives as /opt/java/bin/java.
  struct Case {
    const char* name;
    std::function<void(ScriptedProcess&)> script;
    const char* error;
    bool has_file;
    const char* details;
  };
  // The first three cases fail by return value with an error text. In the last one Start throws:
  // the exception must not leave OnPlaying, and its text becomes the details.
  const Case cases[] = {
      {"output cannot be tracked",
       [](ScriptedProcess& p) { p.track_result = false; },
       "cant_monitor_game_output", true, "scripted failure"},
      {"exit cannot be watched",
       [](ScriptedProcess& p) { p.close_result = false; }, "cant_monitor_game",
       false, "scripted failure"},
      {"start fails", [](ScriptedProcess& p) { p.start_result = false; },
       "cant_run_java", true, "scripted failure"},
      {"start throws", [](ScriptedProcess& p) { p.start_throws = true; },
       "cant_run_java", true, "no thread for the handlers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser->ClearMessages();
    FinishRecorder recorder;
    std::shared_ptr<GameCallbacks> callbacks = Make(true);
    // Made again for each case, since the ending of the previous one removed it.
    fs::path natives = MakeFolder("natives-failed");
    callbacks->RemoveOnFinish(natives);
    auto process = std::make_shared<ScriptedProcess>();
    c.script(*process);
    callbacks->OnPlaying(process, nullptr, recorder.Function());

    // "failed" stands alone because "playing" is sent only after a successful start.
    EXPECT_EQ(std::vector<std::string>{"failed"}, CallbackTypes(browser));
    std::vector<cef_test::SentMessage> sent = browser->messages();
    CefRefPtr<CefDictionaryValue> error =
        sent[0].arguments->GetList(2)->GetList(0)->GetDictionary(0);
    ASSERT_TRUE(error);
    EXPECT_EQ(c.error, error->GetString("error").ToString());
    EXPECT_EQ(c.details, error->GetString("details").ToString());
    EXPECT_EQ(c.has_file, error->HasKey("file"));
    if (c.has_file) {
      EXPECT_EQ("/opt/java/bin/java",
                error->GetDictionary("file")->GetString("path").ToString());
    }
    EXPECT_FALSE(fs::exists(natives));
    ASSERT_EQ(1u, recorder.calls().size());
    EXPECT_FALSE(recorder.calls()[0].crash);
    EXPECT_TRUE(recorder.calls()[0].reopen);
    // An exit that still arrives reports nothing more.
    if (process->on_close)
      process->Exit(1);
    // ScriptedProcess stores the exit callback even when it reports that watching failed, so an
    // exit can still be delivered after the ending. The check before the call is needed because
    // OnPlaying may give up before registering one, and calling an empty std::function throws.
    EXPECT_EQ(1u, browser->messages().size());
    EXPECT_EQ(1u, recorder.calls().size());
  }
}

TEST_F(GameCallbacksTest, AnExitThatOvertakesOnPlayingIsReportedAfterPlaying) {
  for (int status : {0, 1}) {
    SCOPED_TRACE(status);
    browser->ClearMessages();
    FinishRecorder recorder;
    std::shared_ptr<GameCallbacks> callbacks = Make();
    auto process = std::make_shared<ScriptedProcess>();
    // Start now runs the exit callback on OnPlaying's own thread. The exit has to wait in
    // `deferredExit` until "playing" is sent, or the page would hear of the end before the start.
    // It also means playMutex cannot be held across Start: the nested call would block on it
    // forever.
    process->exit_during_start = true;
    process->exit_during_start_status = status;
    callbacks->OnPlaying(process, nullptr, recorder.Function());
    // Exit status 0 is reported as a normal end and 1 as a crash; both come after "playing" and
    // finish the instance once.
    EXPECT_THAT(CallbackTypes(browser),
                ElementsAre("playing", status ? "crashed" : "finished"));
    EXPECT_EQ(1u, recorder.calls().size());
  }
}

TEST_F(GameCallbacksTest, ProcessCallbacksDoNotKeepTheInstanceAlive) {
  // Declared outside the block so that it outlives the instance, along with the handlers stored in
  // it.
  auto process = std::make_shared<ScriptedProcess>();
  std::weak_ptr<GameCallbacks> weak;
  {
    std::shared_ptr<GameCallbacks> callbacks = Make();
    // The instance holds the process, so a handler with a strong reference back would form a
    // cycle, and `weak` would not expire at the end of the block.
    weak = callbacks;
    callbacks->OnPlaying(process, nullptr, finish.Function());
  }
  // The process outlives the instance; its late output and exit reach
  // nothing.
  EXPECT_TRUE(weak.expired());
  process->Output("late line\n");
  process->Exit(0);
  EXPECT_EQ(std::vector<std::string>{"playing"}, CallbackTypes(browser));
  // Destruction is not an ending: neither the destructor nor the late exit calls the finish
  // function.
  EXPECT_TRUE(finish.calls().empty());
}

TEST_F(GameCallbacksTest, TheFinishFunctionMayDropTheLastReference) {
  // This reference keeps the process, and the handler being run, alive when the finish function
  // destroys the instance that also holds it.
  auto process = std::make_shared<ScriptedProcess>();
  std::shared_ptr<GameCallbacks> owner = Make();
  std::weak_ptr<GameCallbacks> weak = owner;
  // As the controller's map: the finish function releases the instance.
  owner->OnPlaying(
      process, nullptr,
      [&owner](CefRefPtr<CefDictionaryValue>, bool) { owner.reset(); });
  process->Output("last line\n");
  // `owner` is reset in the middle of this call. The handler must hold a strong reference of its
  // own while it runs, or the rest of the ending would touch a destroyed object. That reference
  // goes when the handler returns, so `weak` is expired right afterwards.
  process->Exit(0);
  EXPECT_TRUE(weak.expired());
  EXPECT_THAT(CallbackTypes(browser), ElementsAre("playing", "finished"));
}

}  // namespace

namespace {

// An instance with its log window open; the tests play the window's page,
// answering (OnLogRowsTaken) when they choose.
class GameCallbacksFlowTest : public testing::Test {
 protected:
  GameCallbacksFlowTest() {
    callbacks->OnReady(5, 0, 0);
    callbacks->SetLogListener(window);
  }

  cef_test::ScopedMinLogLevel quiet{cef::logging::LOG_WARNING};
  std::shared_ptr<GameCallbacks> callbacks =
      std::make_shared<GameCallbacks>(7, RecordingBrowser::Create(), false);
  CefRefPtr<RecordingBrowser> window = RecordingBrowser::Create();
};

// A log window whose page takes rows only when the test says so: the host
// sends no more than MAX_LOG_BYTES_IN_FLIGHT ahead of it, queues the rest up
// to MAX_QUEUED_LOG_BYTES, drops the oldest past that and says how many.
TEST_F(GameCallbacksFlowTest, ALogWindowGetsRowsNoFasterThanItsPageTakesThem) {
  ASSERT_EQ(1u, window->MessagesNamed(GameCallbacks::LOG_MESSAGE_NAME).size());

  const std::string text(936, 'x');  // 1000 bytes as the queue counts them
  const int kRows = 20000;           // 20 MB, many queues' worth
  for (int i = 0; i < kRows; ++i)
    callbacks->Log(Line(std::to_string(i) + ":" + text));
  // Nothing answered: only what may be in flight went, the rest waits.
  const size_t sentAhead = game_test::LogRows(window).size();
  EXPECT_GT(sentAhead, 0u);
  EXPECT_LE(sentAhead * 1000, GameCallbacks::MAX_LOG_BYTES_IN_FLIGHT + 1000);

  // An answer from another window changes nothing.
  const size_t messages =
      window->MessagesNamed(GameCallbacks::LOG_MESSAGE_NAME).size();
  callbacks->OnLogRowsTaken(RecordingBrowser::Create());
  EXPECT_EQ(messages,
            window->MessagesNamed(GameCallbacks::LOG_MESSAGE_NAME).size());

  // The page takes the rows and answers each message that asked: the queue
  // drains, the oldest queued rows having gone, said in one warning row.
  auto asked = [&]() { return game_test::AnswersAskedFor(window); };
  for (size_t answered = 0, count = asked(); answered < count;
       count = asked()) {
    for (; answered < count; ++answered)
      callbacks->OnLogRowsTaken(window);
  }
  std::vector<game_test::Row> rows = game_test::LogRows(window);
  size_t warning = 0;
  while (warning < rows.size() && rows[warning].level != "warn")
    ++warning;
  ASSERT_LT(warning, rows.size());
  EXPECT_EQ(sentAhead, warning);
  const std::string said = rows[warning].message;
  const int dropped = std::stoi(said);
  EXPECT_EQ(std::to_string(dropped) +
                " log lines were dropped because the log window fell behind",
            said);
  // Every row is either shown or counted, in order, the newest included.
  EXPECT_EQ(kRows, static_cast<int>(rows.size() - 1) + dropped);
  EXPECT_LE((rows.size() - 1 - sentAhead) * 1000,
            GameCallbacks::MAX_QUEUED_LOG_BYTES);
  EXPECT_EQ(std::to_string(kRows - 1) + ":" + text, rows.back().message);
  EXPECT_EQ(std::to_string(sentAhead + dropped) + ":" + text,
            rows[warning + 1].message);

  // Taken as fast as they come, rows go on at once, one message each.
  callbacks->Log(Line("later"));
  EXPECT_EQ("later", game_test::LogRows(window).back().message);

  // The end of the instance sends what is queued, answered or not.
  for (int i = 0; i < 5000; ++i)
    callbacks->Log(Line("before the end " + std::to_string(i) + text));
  EXPECT_NE(
      0u, game_test::LogRows(window).back().message.find("before the end 4999"))
      << "nothing was queued";
  callbacks->Log(Line("last"));
  EXPECT_NE("last", game_test::LogRows(window).back().message);
  callbacks->OnFinished();
  EXPECT_EQ("last", game_test::LogRows(window).back().message);

  // A window that registers anew starts with nothing in flight.
  callbacks->SetLogListener(window);
  for (int i = 0; i < 3; ++i)
    callbacks->Log(Line("after " + std::to_string(i)));
  EXPECT_EQ("after 2", game_test::LogRows(window).back().message);
}

// Short rows are bounded by their count as well: what waits for a window and
// what is on its way to it stay within what a page shows in well under a
// second, however little text each row holds.
TEST_F(GameCallbacksFlowTest, ShortRowsAreBoundedByTheirCount) {
  // Enough to fill what may be in flight, then ten queues' worth.
  const size_t window_rows = GameCallbacks::MAX_LOG_ROWS_IN_FLIGHT + 1;
  const size_t kRows = window_rows + 10 * GameCallbacks::MAX_QUEUED_LOG_ROWS;
  for (size_t from : {size_t{0}, window_rows}) {
    std::vector<LogEntry> rows;
    for (size_t i = from; i < (from ? kRows : window_rows); ++i)
      rows.push_back(Line(std::to_string(i)));
    callbacks->LogRows(std::move(rows));
  }
  const size_t sentAhead = game_test::LogRows(window).size();
  EXPECT_GE(sentAhead, GameCallbacks::MAX_LOG_ROWS_IN_FLIGHT);
  EXPECT_LE(sentAhead, GameCallbacks::MAX_LOG_ROWS_IN_FLIGHT +
                           GameCallbacks::MAX_LOG_ROWS_PER_MESSAGE);
  for (size_t answered = 0, count = game_test::AnswersAskedFor(window);
       answered < count; count = game_test::AnswersAskedFor(window)) {
    for (; answered < count; ++answered)
      callbacks->OnLogRowsTaken(window);
  }
  std::vector<game_test::Row> shown = game_test::LogRows(window);
  // What was sent ahead, a warning, and the newest rows the queue held.
  ASSERT_EQ(sentAhead + 1 + GameCallbacks::MAX_QUEUED_LOG_ROWS, shown.size());
  EXPECT_EQ(
      std::to_string(kRows - sentAhead - GameCallbacks::MAX_QUEUED_LOG_ROWS) +
          " log lines were dropped because the log window fell behind",
      shown[sentAhead].message);
  EXPECT_EQ(std::to_string(kRows - 1), shown.back().message);
}

// A page that keeps up, answering each message that asks as soon as it
// comes: every row arrives, in order, none is dropped; rows logged one at a
// time go one message each, and only one message in LOG_MESSAGES_PER_ANSWER
// asks for an answer (each answer costs the page's renderer a message).
TEST_F(GameCallbacksFlowTest, APageThatKeepsUpGetsEveryRowAndAnswersFew) {
  // The messages as they come, each taken at once; the answers asked for.
  std::vector<std::string> rows;
  size_t messages = 0;
  size_t asked = 0;
  auto keepUp = [&]() {
    for (std::vector<cef_test::SentMessage> sent = window->messages();
         !sent.empty(); sent = window->messages()) {
      window->ClearMessages();
      for (const cef_test::SentMessage& message : sent) {
        ++messages;
        const bool ask = game_test::AsksForAnswer(message);
        for (size_t i = 1; i + (ask ? 1 : 0) < message.arguments->GetSize();
             ++i) {
          rows.push_back(
              message.arguments->GetList(i)->GetString(4).ToString());
        }
        if (ask) {
          ++asked;
          callbacks->OnLogRowsTaken(window);
        }
      }
    }
  };
  keepUp();
  const size_t kRows = 64 * GameCallbacks::LOG_MESSAGES_PER_ANSWER;
  const std::string text(200, 'y');
  for (size_t i = 0; i < kRows; ++i) {
    callbacks->Log(Line(std::to_string(i) + ":" + text));
    keepUp();
  }
  ASSERT_EQ(kRows, rows.size());
  for (size_t i = 0; i < kRows; ++i)
    ASSERT_EQ(std::to_string(i) + ":" + text, rows[i]) << i;
  // The backlog and then one message per row.
  EXPECT_EQ(kRows + 1, messages);
  EXPECT_EQ(1 + kRows / GameCallbacks::LOG_MESSAGES_PER_ANSWER, asked);
}

}  // namespace
