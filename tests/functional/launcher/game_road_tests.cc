// The game's whole road through the host's requests: a version described as
// the page describes it, served by the loopback content server, prepared,
// downloaded, extracted and played by the real Java fixture game, its log in
// a log window, and how it ends.

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "content_server.h"
#include "fixtures.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_log.h"
#include "launcher_run.h"
#include "launcher_windows.h"
#include "shared/game/GameController.h"
#include "shared/ui/ClientHandler.h"
#include "test_support/scoped_temp_dir.h"
#include "window_recorder.h"

namespace fs = boost::filesystem;

namespace launcher_test {
namespace {

const char kLogPage[] = "orvanti://launcher/log.html#/log?token=0";

// A launcher run against the fixtures' content server, the launcher's
// server settings pointed at it. The server runs in the launcher's child
// process, started by the drive: a child forked while server threads ran
// could inherit a lock that one of them held.
class GameRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.path();
    run.workDir = (root / "work").string();
    fs::create_directories(run.workDir);
  }

  // In the child, first thing in the drive: serves the fixtures and reads
  // the version described on that server.
  bool StartServer() {
    server = std::make_unique<tessaline_test::ContentServer>(
        tessaline_fixtures::kServerRoot);
    if (!server->Start())
      return false;
    tessaline_fixtures::PointSettingsAt(server->BaseUrl());
    versionText = tessaline_fixtures::VersionJson(server->BaseUrl());
    version = CefParseJSON(versionText, JSON_PARSER_RFC);
    return version && version->GetType() == VTYPE_DICTIONARY;
  }

  // The arguments of "add_game_instance" for renderer instance `id` with
  // the fixture version, `libraries` (a JSON array) and the game's
  // arguments.
  std::string AddArguments(int id,
                           const std::string& libraries,
                           const std::vector<std::string>& gameArguments) {
    std::string commandLine = "[";
    for (const std::string& argument : gameArguments)
      commandLine += (commandLine.size() > 1 ? "," : "") + Quoted(argument);
    commandLine += "]";
    return "[" + std::to_string(id) +
           ", {\"javaDir\": " + Quoted(tessaline_fixtures::kJava) +
           ", \"javaArgs\": \"-Xshare:auto\"}, {" +
           Quoted(tessaline_fixtures::kVersionId) + ": " + Quoted(versionText) +
           "}, " + versionText + ", " + libraries + ", " + commandLine +
           ", 0, false, false]";
  }
  std::string Libraries() {
    CefRefPtr<CefValue> list = CefValue::Create();
    list->SetList(version->GetDictionary()->GetList("libraries")->Copy());
    return JsonOf(list);
  }

  tessaline_test::ScopedTempDir temp{"game_road"};
  std::unique_ptr<tessaline_test::ContentServer> server;
  fs::path root;
  LauncherRun run;
  std::string versionText;
  CefRefPtr<CefValue> version;
};

// The types of the "game_callback" messages that `page` received, in order.
std::vector<std::string> CallbackTypes(const CefRefPtr<WindowRecorder>& page) {
  std::vector<std::string> types;
  for (const cef_test::SentMessage& sent : page->MessagesNamed("game_callback"))
    types.push_back(sent.arguments->GetString(1).ToString());
  return types;
}

bool WaitForCallback(const CefRefPtr<WindowRecorder>& page,
                     const std::string& type,
                     int timeout_ms = kWaitMs) {
  return cef_test::WaitUntil(
      [&]() {
        for (const std::string& seen : CallbackTypes(page)) {
          if (seen == type || seen == "failed")
            return true;
        }
        return false;
      },
      timeout_ms);
}

// The log rows' messages (index 4 of each row) that `window` received; a
// `true` after a message's rows asks for an answer and is no row.
std::vector<std::string> LogMessages(const CefRefPtr<WindowRecorder>& window) {
  std::vector<std::string> messages;
  for (const cef_test::SentMessage& sent :
       window->MessagesNamed("game_instance_log")) {
    size_t end = sent.arguments->GetSize();
    if (end > 1 && sent.arguments->GetType(end - 1) == VTYPE_BOOL)
      --end;
    for (size_t i = 1; i < end; ++i) {
      CefRefPtr<CefListValue> row = sent.arguments->GetList(i);
      EXPECT_TRUE(row) << sent.json;
      if (!row)
        continue;
      EXPECT_EQ(row->GetSize(), 6u);
      messages.push_back(row->GetString(4).ToString());
    }
  }
  return messages;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& candidate : texts) {
    if (candidate.find(text) != std::string::npos)
      return true;
  }
  return false;
}

// Ready with the bytes to fetch, then downloading, extracting, playing,
// every game row in the log window, finished; the version is installed.
TEST_F(GameRoadTest, AVersionIsPreparedFetchedPlayedAndFinishes) {
  run.drive = [&]() {
    ASSERT_TRUE(StartServer());
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->Send(
        "add_game_instance",
        AddArguments(4, Libraries(),
                     {"--say", "hello from the road", "--expect-natives",
                      tessaline_fixtures::kExpectedNatives})));
    ASSERT_TRUE(WaitForCallback(page, "ready"));
    std::vector<cef_test::SentMessage> sent =
        page->MessagesNamed("game_callback");
    ASSERT_EQ(CallbackTypes(page), std::vector<std::string>{"ready"})
        << sent[0].json;
    CefRefPtr<CefListValue> ready = sent[0].arguments->GetList(2);
    EXPECT_EQ(sent[0].arguments->GetInt(0), 4) << "the renderer instance id";
    const int token = ready->GetInt(0);
    EXPECT_EQ(token, 0);
    EXPECT_EQ(ready->GetString(1).ToString(), "0") << "nothing is present";
    EXPECT_GT(std::stoll(ready->GetString(2).ToString()), 0);

    // The log window listens before the game starts.
    EXPECT_TRUE(page->Send("open_log_window", "[0]"));
    ASSERT_EQ(cef_test::ListWindows().size(), 2u);
    CefRefPtr<WindowRecorder> log =
        WindowRecorder::Wrap(cef_test::ListWindows()[1].browser);
    WaitForDocument(cef_test::ListWindows()[1].browser);
    EXPECT_TRUE(
        log->Send("register_game_instance_log_listener", "[0]", kLogPage));

    EXPECT_TRUE(page->Send("start_game_instance", "[0]"));
    ASSERT_TRUE(WaitForCallback(page, "finished", 60000));
    std::vector<std::string> types = CallbackTypes(page);
    EXPECT_EQ(types.back(), "finished")
        << page->MessagesNamed("game_callback").back().json;
    std::vector<std::string> statuses;
    for (const cef_test::SentMessage& message :
         page->MessagesNamed("game_callback")) {
      const std::string type = message.arguments->GetString(1).ToString();
      CefRefPtr<CefListValue> payload = message.arguments->GetList(2);
      if (type != "ready") {
        EXPECT_EQ(payload->GetInt(0), token) << type;
      }
      if (type == "progress") {
        const std::string status =
            payload->GetDictionary(1)->GetString("status").ToString();
        if (statuses.empty() || statuses.back() != status)
          statuses.push_back(status);
      } else if (statuses.empty() || statuses.back() != type) {
        statuses.push_back(type);
      }
    }
    EXPECT_EQ(statuses,
              (std::vector<std::string>{"ready", "downloading", "extracting",
                                        "playing", "finished"}));

    // Every row reached the log window, the game's own among them.
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return Contains(LogMessages(log), "hello from the road"); },
        kWaitMs));
    const std::vector<std::string> rows = LogMessages(log);
    EXPECT_TRUE(Contains(rows, tessaline_fixtures::kGameBanner));
    EXPECT_TRUE(Contains(rows, tessaline_fixtures::kGameGreeting));
    EXPECT_TRUE(Contains(rows, "natives check passed"));
    EXPECT_TRUE(page->MessagesNamed("game_instance_log").empty())
        << "rows go to the log window only";

    // Installed: the version lists as such, and its file is the page's text.
    const fs::path versionFile =
        fs::path(run.workDir) / "versions" / tessaline_fixtures::kVersionId /
        (std::string(tessaline_fixtures::kVersionId) + ".json");
    EXPECT_EQ(ReadFile(versionFile.string()), versionText);
    // The instance ends just after its last report.
    EXPECT_TRUE(cef_test::WaitUntil(
        []() {
          return ClientHandler::GetInstance()->GetGameController()->CanClose();
        },
        kWaitMs));
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// The launcher window that created the instance closes before the game
// crashes: nobody hears "crashed", the launcher window comes back, and its
// page fetches the report once; then the launcher may quit.
TEST_F(GameRoadTest, ACrashWithoutItsWindowWaitsForTheNextLauncherWindow) {
  const fs::path report = root / "crash-reports" / "crash.txt";
  run.drive = [&]() {
    ASSERT_TRUE(StartServer());
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(
        page->Send("add_game_instance",
                   AddArguments(1, Libraries(),
                                {"--crash", report.string(), "--exit", "1"})));
    ASSERT_TRUE(WaitForCallback(page, "ready"));
    EXPECT_TRUE(page->Send("open_log_window", "[0]"));
    ASSERT_EQ(cef_test::ListWindows().size(), 2u);
    CefRefPtr<WindowRecorder> log =
        WindowRecorder::Wrap(cef_test::ListWindows()[1].browser);
    EXPECT_TRUE(
        log->Send("register_game_instance_log_listener", "[0]", kLogPage));

    cef_test::CloseWindowAsUser(FindLauncherWindow());
    EXPECT_TRUE(
        cef_test::WaitUntil([]() { return !FindLauncherWindow(); }, kWaitMs));
    // Started from the log window: the instance's own window is gone.
    EXPECT_TRUE(log->Send("start_game_instance", "[0]", kLogPage));
    EXPECT_TRUE(
        cef_test::WaitUntil([]() { return !!FindLauncherWindow(); }, 60000))
        << "the crash brings the launcher window back";
    EXPECT_EQ(CallbackTypes(page), std::vector<std::string>{"ready"});
    EXPECT_TRUE(Contains(LogMessages(log), "Game crashed!"));

    CefRefPtr<WindowRecorder> next = LoadedLauncherPage();
    ASSERT_TRUE(next);
    EXPECT_FALSE(ClientHandler::GetInstance()->GetGameController()->CanClose());
    EXPECT_TRUE(next->Send("pop_pending_crash_list", "[1]"));
    EXPECT_TRUE(next->Send("pop_pending_crash_list", "[2]"));
    std::vector<cef_test::SentMessage> lists =
        next->MessagesNamed("pending_crash_list");
    ASSERT_EQ(lists.size(), 2u);
    CefRefPtr<CefDictionaryValue> crash =
        lists[0].arguments->GetDictionary(1)->GetDictionary("0");
    ASSERT_TRUE(crash) << lists[0].json;
    EXPECT_EQ(crash->GetString("versionId").ToString(),
              tessaline_fixtures::kVersionId);
    EXPECT_EQ(crash->GetString("crashReportFile").ToString(), report.string());
    EXPECT_EQ(crash->GetString("crashReport").ToString(),
              ReadFile(report.string()));
    EXPECT_EQ(lists[1].json, "[2,{}]");
    EXPECT_TRUE(ClientHandler::GetInstance()->GetGameController()->CanClose());
    CloseEveryWindow();
  };
  run.after = ExpectShutDown(run.workDir);
  RunLauncherInChild(run);
}

// Broken library descriptions: one "failed" listing every error in list
// order, no instance and no token; the next good description gets token 0.
TEST_F(GameRoadTest, ABrokenLibraryListFailsOnceWithEveryError) {
  run.drive = [&]() {
    ASSERT_TRUE(StartServer());
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    CefRefPtr<CefListValue> libraries =
        version->GetDictionary()->GetList("libraries")->Copy();
    libraries->GetDictionary(0)->SetInt("classifier", 3);
    libraries->SetString(2, "tessaline.fixture:natives:1.0");
    CefRefPtr<CefValue> broken = CefValue::Create();
    broken->SetList(libraries);
    EXPECT_TRUE(
        page->Send("add_game_instance", AddArguments(0, JsonOf(broken), {})));
    EXPECT_TRUE(page->WaitFor("game_callback", 1, kWaitMs));
    EXPECT_TRUE(
        page->Send("add_game_instance", AddArguments(1, Libraries(), {})));
    ASSERT_TRUE(page->WaitFor("game_callback", 2, kWaitMs));
    std::vector<cef_test::SentMessage> sent =
        page->MessagesNamed("game_callback");
    EXPECT_EQ(sent[0].arguments->GetString(1).ToString(), "failed");
    CefRefPtr<CefListValue> errors = sent[0].arguments->GetList(2)->GetList(0);
    ASSERT_EQ(errors->GetSize(), 2u) << sent[0].json;
    EXPECT_EQ(errors->GetDictionary(0)->GetString("details").ToString(),
              "Invalid type for libraries[*].classifier (should be string)");
    EXPECT_EQ(errors->GetDictionary(1)->GetString("details").ToString(),
              "Invalid type for libraries[*] (should be object)");
    EXPECT_EQ(sent[1].arguments->GetInt(0), 1);
    EXPECT_EQ(sent[1].arguments->GetString(1).ToString(), "ready");
    EXPECT_EQ(sent[1].arguments->GetList(2)->GetInt(0), 0) << "the first token";
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

}  // namespace
}  // namespace launcher_test
