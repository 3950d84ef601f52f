#include "shared/game/GameController.h"

#include <chrono>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>
#include <boost/optional/optional_io.hpp>

#include "GameCallbacksTestUtil.h"
#include "GameControllerTestUtil.h"
#include "ReaderTestUtil.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_recording_browser.h"
#include "include/test/cef_test_threads.h"
#include "shared/LauncherSettings.h"
#include "shared/game/GameCallbacks.h"
#include "shared/ui/ClientHandler.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

using game_test::CallbackJson;
using game_test::CallbackTypes;
using game_test::FakeStarter;
using game_test::ScriptedProcess;
using reader_test::Fragment;

class GameControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workDir = temp.path();
    // The handler posts its decisions to the UI thread, which is this one.
    // It lives on after the test: the controller it owns holds it.
    handler = new ClientHandler(workDir, boost::none, "java");
    controller = std::make_shared<GameController>(handler, workDir);
    browser = cef_test::RecordingBrowser::Create();
  }
  void TearDown() override { controller.reset(); }

  // Runs UI tasks until `done`, at most five seconds.
  bool RunUntil(std::function<bool()> done) {
    return cef_test::RunUIUntil(done, std::chrono::seconds(5));
  }

  std::shared_ptr<GameCallbacks> NewCallbacks(bool reopen = false) {
    return std::make_shared<GameCallbacks>(3, browser, reopen);
  }

  cef_test::ScopedBrowserThreads threads;
  tessaline_test::ScopedTempDir temp{"controller"};
  fs::path workDir;
  CefRefPtr<ClientHandler> handler;
  std::shared_ptr<GameController> controller;
  CefRefPtr<cef_test::RecordingBrowser> browser;
};

TEST_F(GameControllerTest, RejectedVersionsReportOnceAndUseNoToken) {
  const std::string logging =
      "'logging':{'client':{'type':'log4j2-xml','file':{'id':'%s',"
      "'url':'u'},'argument':'a'}}";
  auto withLogging = [&logging](const std::string& id) {
    std::string fragment = logging;
    fragment.replace(fragment.find("%s"), 2, id);
    return "{'id':'1.0'," + fragment + "}";
  };
  const std::string cases[] = {
      "{'mainClass':'M'}",  // no id: the empty text
      "{'id':''}",
      "{'id':'.'}",
      "{'id':'..'}",
      "{'id':'a/b'}",
      "{'id':'a:b'}",
      "{'id':'1.0','assets':'..'}",
      "{'id':'1.0','assets':'x/y'}",
      "{'id':'1.0','assets':''}",
      withLogging(".."),
      withLogging("a/b.xml"),
      // A malformed logging configuration.
      "{'id':'1.0','logging':{'client':{'type':'log4j2-xml'}}}",
  };
  for (const std::string& version : cases) {
    SCOPED_TRACE(version);
    browser->ClearMessages();
    controller->AddGameInstance(NewCallbacks(), Fragment("{}"),
                                Fragment(version), Fragment("{}"), {}, {}, 0,
                                false);
    const std::vector<std::string> sent = CallbackJson(browser);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("\"failed\""), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("corrupt_version"), std::string::npos) << sent[0];
  }
  // Neither a dictionary missing nor one of another kind brings it down.
  browser->ClearMessages();
  controller->AddGameInstance(NewCallbacks(), nullptr, Fragment("{'id':'1'}"),
                              nullptr, {}, {}, 0, false);
  EXPECT_EQ(CallbackTypes(browser), std::vector<std::string>{"failed"});

  // None of them used a token.
  EXPECT_EQ(controller->AddStarterForTesting(std::make_shared<FakeStarter>()),
            0);
  EXPECT_EQ(controller->AddStarterForTesting(std::make_shared<FakeStarter>()),
            1);
  EXPECT_TRUE(controller->CanClose()) << "prepared instances do not count";
}

// What an instance is made of, read from the request's dictionaries.
TEST(DescribeInstanceTest, ReadsTheVersionAndTheConfiguration) {
  const fs::path work = "/work/dir";
  // Where a client jar without a URL of its own comes from.
  const std::string versions = LauncherSettings::GetVersionsServerURL() +
                               "/Tessaline.Download/versions/";
  const struct {
    const char* name;
    std::string configuration;
    std::string version;
    std::string installs;  // "" for none
    std::string id;
    std::string clientUrl;
    boost::optional<unsigned long long> clientSize;
    std::string assetIndexFile;
    std::string loggingId;  // "" for none
    std::map<std::string, std::string> installed;
  } cases[] = {
      {"the least a version has",
       "{}",
       "{'id':'1.0'}",
       "",
       "1.0",
       versions + "1.0/1.0.jar",
       boost::none,
       "indexes/legacy.json",
       "",
       {}},
      {"downloads, assets, logging and installs",
       "{'javaDir':'/opt/java/bin/java','javaArgs':'-Xmx1G  -Da=b'}",
       "{'id':'2.1','mainClass':'tl.Main','assets':'a7',"
       "'downloads':{'client':{'url':'https://c/2.1.jar','size':12}},"
       "'assetIndex':{'id':'a7','url':'https://i/a7.json'},"
       "'logging':{'client':{'type':'log4j2-xml','file':{'id':'log.xml',"
       "'url':'https://l/log.xml'},'argument':'-Dl=${path}'}}}",
       "{'2.1':'the text of 2.1','base':'{}'}",
       "2.1",
       "https://c/2.1.jar",
       12ull,
       "indexes/a7.json",
       "log.xml",
       {{"2.1", "the text of 2.1"}, {"base", "{}"}}},
      // A client download of another kind counts as none.
      {"client of another kind",
       "{}",
       "{'id':'3','downloads':{'client':'x'}}",
       "{}",
       "3",
       versions + "3/3.jar",
       boost::none,
       "indexes/legacy.json",
       "",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CefRefPtr<CefDictionaryValue> configuration = Fragment(c.configuration);
    CefRefPtr<CefDictionaryValue> version = Fragment(c.version);
    CefRefPtr<CefDictionaryValue> installs =
        c.installs.empty() ? nullptr : Fragment(c.installs);
    std::vector<GameLibrary> libraries = {GameLibrary(
        "g/a/1/a-1.jar", false, {}, boost::none, boost::none, boost::none)};
    boost::optional<LaunchError> error;
    boost::optional<InstanceDescription> description =
        GameController::DescribeInstance(configuration, version, installs,
                                         libraries, {"--demo", "x"}, work,
                                         error);
    ASSERT_TRUE(description);
    EXPECT_FALSE(error);
    EXPECT_EQ(c.id, description->versionId);
    ASSERT_TRUE(description->client);
    EXPECT_EQ(fs::path(c.id + "/" + c.id + ".jar"), description->client->path);
    EXPECT_EQ(c.clientUrl, description->client->GetURL());
    EXPECT_EQ(c.clientSize, description->client->GetSize());
    ASSERT_TRUE(description->assetIndex);
    EXPECT_EQ(fs::path(c.assetIndexFile), description->assetIndex->GetFile());
    EXPECT_EQ(c.loggingId,
              description->loggerConfig ? description->loggerConfig->id : "");
    EXPECT_EQ(c.installed, description->installs);
    EXPECT_EQ(configuration->GetString("javaDir").ToString(),
              description->javaExecutable.string());
    EXPECT_EQ(configuration->GetString("javaArgs").ToString(),
              description->javaArgs);
    EXPECT_EQ(version->GetString("mainClass").ToString(),
              description->mainClass);
    ASSERT_EQ(1u, description->libraries.size());
    EXPECT_EQ(fs::path("g/a/1/a-1.jar"), description->libraries[0].path);
    EXPECT_EQ((std::vector<std::string>{"--demo", "x"}),
              description->gameCommandLine);
    EXPECT_EQ(work, description->workDir);
  }
}

// What it refuses, and why; AddGameInstance reports the same error.
TEST(DescribeInstanceTest, RefusesWhatCannotBecomeAnInstance) {
  const struct {
    const char* name;
    bool configuration;
    std::string version;  // "" for none
    std::string details;  // a part of the error's details
  } cases[] = {
      {"no version", true, "", "must be objects"},
      {"no configuration", false, "{'id':'1'}", "must be objects"},
      {"an id that climbs", true, "{'id':'..'}", "Invalid id"},
      {"an asset id with a slash", true, "{'id':'1','assets':'a/b'}",
       "Invalid assets"},
      {"a logging file id with a slash", true,
       "{'id':'1','logging':{'client':{'type':'log4j2-xml','file':{'id':"
       "'a/b','url':'u'},'argument':'a'}}}",
       "Invalid logging.client.file.id"},
      {"a malformed logging configuration", true,
       "{'id':'1','logging':{'client':{'type':'log4j2-xml'}}}",
       "logging.client.file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boost::optional<LaunchError> error;
    boost::optional<InstanceDescription> description =
        GameController::DescribeInstance(
            c.configuration ? Fragment("{}") : nullptr,
            c.version.empty() ? nullptr : Fragment(c.version), nullptr, {}, {},
            "/work", error);
    EXPECT_FALSE(description);
    ASSERT_TRUE(error);
    EXPECT_EQ(LaunchErrors::CORRUPT_VERSION, error->id);
    EXPECT_NE(std::string::npos, error->details.value_or("").find(c.details))
        << error->details.value_or("");
  }
}

TEST_F(GameControllerTest, AddedInstanceIsPreparedUnderItsToken) {
  // Every file is present: the preparation needs no server.
  fs::create_directories(workDir / "assets" / "indexes");
  std::ofstream((workDir / "assets" / "indexes" / "legacy.json").string())
      << "{\"objects\": {}}";
  controller->AddGameInstance(
      NewCallbacks(), Fragment("{'javaDir':'/usr/bin/java','javaArgs':''}"),
      Fragment("{'id':'1.0','mainClass':'Main'}"), Fragment("{}"), {}, {}, 0,
      false);
  // The starter's preparation reports under token 0, from its own thread.
  ASSERT_TRUE(browser->WaitForMessages(1, 10000));
  const std::vector<std::string> sent = CallbackJson(browser);
  EXPECT_EQ(sent[0].rfind("[3,\"ready\",[0,", 0), 0u) << sent[0];
  EXPECT_EQ(controller->AddStarterForTesting(std::make_shared<FakeStarter>()),
            1);
}

TEST_F(GameControllerTest, StartsRunningInstancesAndTheirEnd) {
  auto starter = std::make_shared<FakeStarter>();
  auto other = std::make_shared<FakeStarter>();
  ASSERT_EQ(controller->AddStarterForTesting(starter), 0);
  ASSERT_EQ(controller->AddStarterForTesting(other), 1);
  EXPECT_EQ(starter->prepared, 1);

  // Unknown tokens lead to nothing.
  controller->StartGameInstance(7);
  controller->StartGameInstance(-1);
  EXPECT_EQ(starter->starts + other->starts, 0);

  // A start under way keeps the launcher from quitting, and is not started
  // a second time.
  controller->StartGameInstance(0);
  EXPECT_EQ(starter->starts, 1);
  EXPECT_FALSE(controller->CanClose());
  controller->StartGameInstance(0);
  EXPECT_EQ(starter->starts, 1);

  // A failed start leaves the starter, which a later request starts again;
  // the close decision is due once it failed.
  {
    cef_test::ScopedLogCapture log;
    starter->promise.set_value(GameStarter::StartResult());
    EXPECT_TRUE(RunUntil([&]() { return controller->CanClose(); }));
    EXPECT_TRUE(RunUntil([&]() { return log.Contains("Shutting down!"); }));
  }
  controller->StartGameInstance(0);
  EXPECT_EQ(starter->starts, 2);

  // This time it starts: the instance runs, through the callbacks.
  std::shared_ptr<GameCallbacks> callbacks = NewCallbacks();
  callbacks->OnReady(0, 0, 0);
  auto process = std::make_shared<ScriptedProcess>();
  starter->promise.set_value({callbacks, process});
  ASSERT_TRUE(browser->WaitForMessages(2, 5000));
  EXPECT_EQ(CallbackTypes(browser),
            (std::vector<std::string>{"ready", "playing"}));
  EXPECT_FALSE(controller->CanClose());
  controller->StartGameInstance(0);
  EXPECT_EQ(starter->starts, 2) << "a running instance is not started again";

  // Log windows reach the running instance's callbacks, or the starter of
  // one that is only prepared; other tokens change nothing.
  CefRefPtr<cef_test::RecordingBrowser> logWindow =
      cef_test::RecordingBrowser::Create();
  controller->RegisterLogListener(0, logWindow.get());
  EXPECT_EQ(logWindow->MessagesNamed(GameCallbacks::LOG_MESSAGE_NAME).size(),
            1u);
  controller->RegisterLogListener(1, logWindow.get());
  ASSERT_EQ(other->listeners.size(), 1u);
  EXPECT_TRUE(other->listeners[0]->IsSame(logWindow.get()));
  controller->RegisterLogListener(9, logWindow.get());
  controller->RegisterLogListener(-1, logWindow.get());
  EXPECT_EQ(logWindow->messages().size(), 1u);

  // The creating window closes: no report reaches it afterwards, and the
  // crash waits for the page instead.
  controller->OnBrowserClosed(browser->CreateAlias().get());
  ASSERT_EQ(other->closed.size(), 1u);
  browser->ClearMessages();
  {
    cef_test::ScopedLogCapture log;
    process->Exit(1);
    EXPECT_TRUE(browser->messages().empty());
    // After a crash the launcher window is reopened.
    EXPECT_TRUE(RunUntil(
        [&]() { return log.Contains("Couldn't create the launcher window"); }));
  }
  EXPECT_FALSE(controller->CanClose()) << "a crash report waits";

  CefRefPtr<CefDictionaryValue> crashes = controller->PopPendingCrashList();
  ASSERT_TRUE(crashes->HasKey("0")) << game_test::Json(crashes);
  CefRefPtr<CefDictionaryValue> crash = crashes->GetDictionary("0");
  EXPECT_TRUE(crash->HasKey("versionId"));
  EXPECT_TRUE(crash->HasKey("crashReport"));
  EXPECT_TRUE(crash->HasKey("crashReportFile"));
  EXPECT_EQ(controller->PopPendingCrashList()->GetSize(), 0u)
      << "each crash is delivered once";
  EXPECT_TRUE(controller->CanClose());
}

// A game that ends normally has the close decision made, or the launcher
// window reopened when the instance asked for it.
TEST_F(GameControllerTest, NormalEndChecksCloseOrReopens) {
  for (bool reopen : {false, true}) {
    SCOPED_TRACE(reopen);
    auto starter = std::make_shared<FakeStarter>();
    const int token = controller->AddStarterForTesting(starter);
    controller->StartGameInstance(token);
    std::shared_ptr<GameCallbacks> callbacks = NewCallbacks(reopen);
    callbacks->OnReady(token, 0, 0);
    auto process = std::make_shared<ScriptedProcess>();
    browser->ClearMessages();
    starter->promise.set_value({callbacks, process});
    ASSERT_TRUE(browser->WaitForMessages(1, 5000));
    callbacks.reset();  // the controller keeps the running instance

    cef_test::ScopedLogCapture log;
    process->Exit(0);
    // The end may be handled on the thread that is still finishing
    // OnPlaying.
    EXPECT_TRUE(RunUntil([&]() { return controller->CanClose(); }));
    const std::string expected =
        reopen ? "Couldn't create the launcher window" : "Shutting down!";
    EXPECT_TRUE(RunUntil([&]() { return log.Contains(expected); }));
    EXPECT_EQ(controller->PopPendingCrashList()->GetSize(), 0u);
  }
}

TEST_F(GameControllerTest, StartThatThrowsCountsAsFailed) {
  auto starter = std::make_shared<FakeStarter>();
  controller->AddStarterForTesting(starter);
  controller->StartGameInstance(0);
  starter->promise.set_exception(std::runtime_error("worker ended"));
  EXPECT_TRUE(RunUntil([&]() { return controller->CanClose(); }));
  controller->StartGameInstance(0);
  EXPECT_EQ(starter->starts, 2);
}

}  // namespace
