// The game heartbeat of a running game, posted by the real analytics service
// to the loopback content server while a real child process runs.

#include <chrono>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "GameCallbacksTestUtil.h"
#include "content_server.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_threads.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/Process.h"
#include "shared/io/Analytics.h"
#include "test_support/wait_until.h"

namespace fs = boost::filesystem;
using cef_test::RecordingBrowser;
using game_test::CallbackTypes;
using game_test::FinishRecorder;
using testing::ElementsAre;

namespace {

// Gives each test its own content server, analytics service and child process. A test calls Play,
// looks at what reached the server, and must call EndGame so that the shell script stops and the
// finish function runs.
class GameHeartbeatTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    analytics = std::make_shared<Analytics>(server.BaseUrl());
    // The route ends in the service's own uuid, so it can be put together only after the service
    // exists.
    path = "/tenants/tessalineprod/routes/java/" + analytics->uuid;
    server.AddFile(path, "", "text/plain");
  }
  void TearDown() override {
    // Takes things down in the reverse order of SetUp: the callbacks, which were handed the
    // service, go first, then the service, and the server they post to goes last.
    callbacks.reset();
    analytics.reset();
    server.Stop();
  }

  // A game that runs until the test lets it end.
  void Play() {
    // The shell stands in for the game: it looks for the file "end" every 20 ms and exits with 0
    // once it is there, so the run counts as finished and not as crashed.
    const fs::path script = dir / "game.sh";
    // The stream is a temporary that closes at the end of the statement, so the whole script is on
    // disk before the shell opens it.
    std::ofstream(script.string())
        << "while [ ! -e '" << (dir / "end").string() << "' ]; do sleep 0.02; "
        << "done\nexit 0\n";
    callbacks = std::make_shared<GameCallbacks>(7, browser, false);
    // The 4 is the play id that the heartbeat must carry in its properties.
    callbacks->OnReady(4, 0, 0);
    callbacks->OnPlaying(Process::Create("/bin/sh", {script.string()}),
                         analytics, finish.Function());
  }
  void EndGame() {
    // Creating the empty file is the signal that ends the script's loop.
    std::ofstream((dir / "end").string()) << "";
    // A failed ASSERT leaves only this helper, so the calling test goes on with its own checks.
    ASSERT_TRUE(finish.WaitForCall(20000));
  }

  // Members are built from top to bottom and destroyed in reverse, so the browser threads outlive
  // the rest of the fixture, and temp must stand before dir, which reads its path.
  cef_test::ScopedBrowserThreads threads;
  tessaline_test::ContentServer server;
  std::shared_ptr<Analytics> analytics;
  std::string path;
  game_test::TempDir temp{"heartbeat"};
  const fs::path dir = temp.path();
  CefRefPtr<RecordingBrowser> browser = RecordingBrowser::Create();
  FinishRecorder finish;
  std::shared_ptr<GameCallbacks> callbacks;
};

TEST_F(GameHeartbeatTest, APlayingGameSendsItsHeartbeatAtOnce) {
  Play();
  // Waits for the batch before the game is ended, so it was sent while the game was running.
  ASSERT_TRUE(server.WaitForRequests(path, 1, std::chrono::seconds(10)));
  EndGame();
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("ready", "playing", "finished"));
  std::vector<tessaline_test::RecordedRequest> batches = server.Requests(path);
  // The interval keeps its default here, so the only batch expected is the one sent at the start.
  ASSERT_EQ(1u, batches.size());
  CefRefPtr<CefValue> root = CefParseJSON(batches[0].body, JSON_PARSER_RFC);
  ASSERT_TRUE(root && root->GetType() == VTYPE_DICTIONARY) << batches[0].body;
  CefRefPtr<CefDictionaryValue> event =
      root->GetDictionary()->GetList("events")->GetDictionary(0);
  EXPECT_EQ(10, event->GetInt("typeId"));
  CefRefPtr<CefDictionaryValue> body = event->GetDictionary("body");
  EXPECT_EQ("game_heartbeat", body->GetString("eventName").ToString());
  // Comparing the whole JSON text also shows that the event has no further properties and that
  // numbering begins at 0.
  EXPECT_EQ(R"({"playId":4,"sequenceId":0})",
            game_test::Json(body->GetDictionary("properties")));
}

TEST_F(GameHeartbeatTest, ADisabledServiceStartsNoHeartbeat) {
  // Must come before Play, since OnPlaying decides whether a heartbeat is started.
  analytics->Disable();
  Play();
  // A heartbeat would have been started within OnPlaying.
  EXPECT_EQ(0u, analytics->ActiveRepeatCount());
  EndGame();
  // Lets the IO thread work off what is queued first, as a post still waiting there would make the
  // empty request list below prove nothing.
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_TRUE(server.Requests(path).empty());
  EXPECT_THAT(CallbackTypes(browser),
              ElementsAre("ready", "playing", "finished"));
}

TEST_F(GameHeartbeatTest, TheHeartbeatRepeatsWhileTheGameRunsAndStopsAtItsEnd) {
  // Set before Play so that the heartbeat starts with it; 30 ms lets three firings happen well
  // inside the wait of ten seconds.
  analytics->gameHeartbeatInterval = boost::posix_time::milliseconds(30);
  Play();
  EXPECT_EQ(1u, analytics->ActiveRepeatCount());
  ASSERT_TRUE(server.WaitForRequests(path, 3, std::chrono::seconds(10)));
  EndGame();
  // The game's end stops the heartbeat: its thread ends, and what it had
  // posted has reached the server once the IO thread is through.
  ASSERT_TRUE(tessaline_test::WaitUntil([this] {
    return analytics->ActiveRepeatCount() == 0;
  })) << "the heartbeat still runs after the game ended";
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  std::vector<tessaline_test::RecordedRequest> batches = server.Requests(path);
  // Further firings may happen between the third request and the end of the game, so only the
  // lower bound is fixed.
  ASSERT_GE(batches.size(), 3u);
  // A set drops duplicates. Equal sizes, a smallest number of 0 and a largest of size minus 1
  // together leave no gap: three batches must give 0, 1 and 2. The order in which they arrive is
  // not checked.
  std::set<int> sequence;
  for (size_t i = 0; i < batches.size(); ++i) {
    CefRefPtr<CefValue> root = CefParseJSON(batches[i].body, JSON_PARSER_RFC);
    ASSERT_TRUE(root && root->GetType() == VTYPE_DICTIONARY);
    CefRefPtr<CefDictionaryValue> properties =
        root->GetDictionary()
            ->GetList("events")
            ->GetDictionary(0)
            ->GetDictionary("body")
            ->GetDictionary("properties");
    EXPECT_EQ(4, properties->GetInt("playId"));
    sequence.insert(properties->GetInt("sequenceId"));
  }
  // One batch per firing, numbered from 0.
  EXPECT_EQ(batches.size(), sequence.size());
  EXPECT_EQ(0, *sequence.begin());
  EXPECT_EQ(static_cast<int>(batches.size()) - 1, *sequence.rbegin());
}

}  // namespace
