// The whole road with the real pieces: the fixture version served by the
// loopback content server, prepared and started by the client starter, and
// the fixture game run by the JDK's Java through the game callbacks.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "content_server.h"
#include "fixtures.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_threads.h"
#include "shared/game/ClientStarterTestUtil.h"
#include "shared/game/Process.h"
#include "shared/io/FileDownloadClient.h"

using namespace starter_test;
using std::chrono::milliseconds;

namespace {

namespace fx = tessaline_fixtures;

// Runs the client starter against a local server and a real Java process. SetUp starts the server
// before its address is used; Version then turns the served description into an InstanceSetup,
// whose Build gives a starter. The tests call Prepare, wait for "ready" or "failed", then call
// Start, and two of them pass the resulting process to OnPlaying and wait for its end. The
// recording browser collects what the page would hear, and the checks read those messages.
class StarterGameTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    fx::PointSettingsAt(server_.BaseUrl());
    // This setting belongs to the class and not to an object, so it outlasts the test; TearDown
    // sets it back to an empty path to keep a later test from inheriting this work directory.
    FileDownloadClient::SetTemporaryRoot(work_.path());
  }
  void TearDown() override {
    server_.Stop();
    FileDownloadClient::SetTemporaryRoot(fs::path());
  }

  // The instance as the game controller builds it from the version
  // description; `variant` replaces the libraries with one natives jar.
  InstanceSetup Version(const std::string& variant = std::string()) {
    const std::string text = fx::VersionJson(server_.BaseUrl());
    // The parsed value owns what GetDictionary refers to: keep it.
    CefRefPtr<CefValue> parsed = CefParseJSON(text, JSON_PARSER_RFC);
    CefRefPtr<CefDictionaryValue> version = parsed->GetDictionary();
    InstanceSetup setup;
    setup.token = 0;
    setup.versionId = version->GetString("id").ToString();
    setup.mainClass = version->GetString("mainClass").ToString();
    setup.client = GameFile::Create(
        setup.versionId,
        version->GetDictionary("downloads")->GetDictionary("client"));
    setup.assetIndex =
        AssetIndex::Create(version->GetString("assets").ToString(),
                           version->GetDictionary("assetIndex"));
    boost::optional<LaunchError> error;
    setup.loggerConfig = LoggerConfig::Create(version->GetDictionary("logging"),
                                              "client", error);
    EXPECT_FALSE(error);
    CefRefPtr<CefListValue> libraries = version->GetList("libraries");
    if (!variant.empty()) {
      CefRefPtr<CefValue> parsedVariants = CefParseJSON(
          fx::NativesVariantsJson(server_.BaseUrl()), JSON_PARSER_RFC);
      CefRefPtr<CefDictionaryValue> variants = parsedVariants->GetDictionary();
      libraries = CefListValue::Create();
      // The parsed variants go away at the end of this block, so the list gets its own copy.
      // Passing false keeps empty child lists and dictionaries in it.
      libraries->SetDictionary(0,
                               variants->GetDictionary(variant)->Copy(false));
    }
    for (size_t i = 0; i < libraries->GetSize(); ++i) {
      boost::optional<GameLibrary> library =
          GameLibrary::Create(libraries->GetDictionary(i), error);
      EXPECT_FALSE(error);
      if (library)
        setup.libraries.push_back(*library);
    }
    // Installs the served text itself and not a re-serialized copy, since the first test compares
    // the written file with it exactly.
    setup.installs = {{setup.versionId, text}};
    setup.javaExecutable = fx::kJava;
    return setup;
  }

  // Fields are built in this order and destroyed in reverse: the callbacks need the browser to
  // exist, and the browser threads outlive the other fields.
  cef_test::ScopedBrowserThreads threads_;
  ScopedWorkDir work_;
  tessaline_test::ContentServer server_{fx::kServerRoot};
  CefRefPtr<cef_test::RecordingBrowser> browser_ =
      cef_test::RecordingBrowser::Create();
  std::shared_ptr<GameCallbacks> callbacks_ =
      std::make_shared<GameCallbacks>(1, browser_, false);
};

TEST_F(StarterGameTest,
       TheFixtureGameRunsWithItsNativesAndTheyAreRemovedAtTheEnd) {
  InstanceSetup setup = Version();
  // The game itself checks its natives against these two arguments; the test looks for the result
  // in the game's output at the end.
  setup.gameCommandLine = {"--expect-natives", fx::kExpectedNatives,
                           "--forbid-natives", fx::kForbiddenNatives};
  std::shared_ptr<ClientStarter> starter =
      setup.Build(callbacks_, work_.path());
  starter->Prepare();
  ASSERT_TRUE(
      WaitForReport(browser_, {"ready", "failed"}, milliseconds(20000)));
  // The wait also ends on "failed", so this tells the two apart. The message is built only when
  // the check fails, so the first error id is not read from an empty list on success.
  ASSERT_EQ(1u, ReportsOf(browser_, "ready").size())
      << AllErrorIds(browser_)[0];

  GameStarter::StartResult result = AwaitStart(starter->Start());
  ASSERT_TRUE(result.first && result.second) << AllErrorIds(browser_).size();
  EXPECT_FALSE(ReportsOf(browser_, "progress").empty());
  // Copied while the folder exists, so that its removal can be checked after the game has ended.
  const fs::path nativesDir = starter->GetNativesDir();
  ASSERT_TRUE(fs::is_directory(nativesDir));
  EXPECT_EQ(fx::VersionJson(server_.BaseUrl()),
            ReadFile(work_.path() / "versions/fixture-1.0/fixture-1.0.json"));

  // Atomic, because the callback may run on another thread while this one polls.
  std::atomic<bool> finished(false);
  result.first->OnPlaying(
      result.second, nullptr,
      [&finished](CefRefPtr<CefDictionaryValue> crash, bool reopen) {
        EXPECT_FALSE(crash);
        EXPECT_FALSE(reopen);
        finished = true;
      });
  // The steady clock is not moved by changes of the system time, so the wait stays bounded at 30
  // seconds.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!finished && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(5));
  ASSERT_TRUE(finished) << "the game did not end";

  EXPECT_EQ(1u, ReportsOf(browser_, "playing").size());
  EXPECT_EQ(1u, ReportsOf(browser_, "finished").size());
  EXPECT_TRUE(ReportsOf(browser_, "crashed").empty());
  EXPECT_TRUE(AllErrorIds(browser_).empty());
  EXPECT_FALSE(fs::exists(nativesDir)) << "removed when the game ended";

  // The game's lines, read as log4j events, wait for a log window.
  CefRefPtr<cef_test::RecordingBrowser> logWindow =
      cef_test::RecordingBrowser::Create();
  // Attached only after the game has ended: the held lines must then arrive together, as the count
  // of one message below expects.
  callbacks_->SetLogListener(logWindow);
  std::vector<cef_test::SentMessage> rows =
      logWindow->MessagesNamed("game_instance_log");
  ASSERT_EQ(1u, rows.size());
  EXPECT_NE(std::string::npos, rows[0].json.find(fx::kGameBanner));
  EXPECT_NE(std::string::npos, rows[0].json.find("natives check passed"));
}

// Takes each natives jar variant through a full prepare and start, with the callbacks shared by
// all rows. An empty error stands for a start that succeeds; otherwise the single reported error
// must match in id and details, where empty details mean no detail text.
TEST_F(StarterGameTest, NativesJarsThatMustNotBeUnpacked) {
  struct Case {
    const char* variant;
    std::string error;  // "" when the start succeeds
    std::string details;
  } cases[] = {
      {"escape-absolute", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
      {"escape-parent", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
      {"escape-nested", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
      {"escape-excluded", "", ""},
      {"bad-crc", LaunchErrors::INVALID_LIBRARY_ZIP, "Couldn't close file"},
      {"not-zip", LaunchErrors::INVALID_LIBRARY_ZIP, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    browser_->ClearMessages();
    const fs::path root = ClientStarter::NativesRoot(work_.path());
    auto folders = [&root] {
      return fs::exists(root) ? std::distance(fs::directory_iterator(root),
                                              fs::directory_iterator())
                              : 0;
    };
    // Counted anew for each row, since the work directory is shared and folders from earlier rows
    // may still be there.
    const auto foldersBefore = folders();
    std::shared_ptr<ClientStarter> starter =
        Version(c.variant).Build(callbacks_, work_.path());
    starter->Prepare();
    ASSERT_TRUE(
        WaitForReport(browser_, {"ready", "failed"}, milliseconds(20000)));
    GameStarter::StartResult result = AwaitStart(starter->Start());

    std::vector<Report> failed = ReportsOf(browser_, "failed");
    if (c.error.empty()) {
      EXPECT_TRUE(result.first);
      EXPECT_TRUE(failed.empty());
    } else {
      EXPECT_FALSE(result.first);
      ASSERT_EQ(1u, failed.size());
      EXPECT_EQ(std::vector<std::string>{c.error}, ErrorIds(failed[0]));
      CefRefPtr<CefDictionaryValue> error =
          failed[0].args->GetList(0)->GetDictionary(0);
      EXPECT_EQ(c.details, error->GetString("details").ToString());
      EXPECT_EQ(foldersBefore, folders())
          << "the failed start's folder is gone";
    }
    // Also checked after a start that succeeds: the "escape-excluded" jar must start without its
    // escape file turning up in these folders.
    for (const fs::path& folder :
         {fs::path("/tmp"), work_.path(), work_.path() / "libraries",
          ClientStarter::NativesRoot(work_.path())}) {
      EXPECT_FALSE(fs::exists(folder / fx::kEscapeName)) << folder;
    }
  }
}

}  // namespace

// Makes the fixture game exit with code 1 and checks that its end reaches the page as one
// "crashed" report in place of "finished".
TEST_F(StarterGameTest, ACrashReportsTheInstancesOwnVersionAndItsReport) {
  InstanceSetup setup = Version();
  // Only the path is made here and handed to the game; the same path must come back in the crash
  // report.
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
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!finished && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(5));
  ASSERT_TRUE(finished) << "the game did not end";

  // [token, version id, report path, report text]
  std::vector<Report> crashed = ReportsOf(browser_, "crashed");
  ASSERT_EQ(1u, crashed.size());
  ASSERT_TRUE(crashed[0].args);
  // The shared callbacks were built without a version id; the starter's constructor supplies it
  // through SetVersionId, and this check depends on that.
  EXPECT_EQ(setup.versionId, crashed[0].args->GetString(1).ToString());
  EXPECT_EQ(report.string(), crashed[0].args->GetString(2).ToString());
  EXPECT_FALSE(crashed[0].args->GetString(3).empty());
  EXPECT_TRUE(ReportsOf(browser_, "finished").empty());
}
