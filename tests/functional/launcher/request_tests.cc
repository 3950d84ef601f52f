// The page's requests that act on real windows: find-in-page, file dialogs,
// log windows, extraction from the packaged pages, and the crash list that
// keeps the launcher from quitting until a page has fetched it.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "GameCallbacksTestUtil.h"
#include "GameControllerTestUtil.h"
#include "foundation/MainMenu.h"
#include "include/test/cef_test_dialog.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_threads.h"
#include "launcher_run.h"
#include "launcher_windows.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameController.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/RunFileDialogCallback.h"
#include "test_support/scoped_temp_dir.h"
#include "window_recorder.h"

namespace fs = boost::filesystem;

namespace launcher_test {
namespace {

// A run in a fresh folder holding the working directory "work".
struct FolderRun : LauncherRun {
  // Members are initialized before this body runs, so root already holds the temporary folder's
  // path. Tests put their other folders beside work, under root, where they count as outside the
  // working directory.
  FolderRun() {
    workDir = root + "/work";
    mkdir(workDir.c_str(), 0700);
  }
  // Must stay declared before root, whose initializer reads it.
  tessaline_test::ScopedTempDir temp{"launcher_request"};
  std::string root = temp.path().string();
};

// Sends two searches and a stop as the page would, then checks the find calls recorded for that
// window. The lambdas are only stored in run; nothing happens until RunLauncherInChild gets it, so
// they may refer to locals of the test.
TEST(RequestWindowTest, FindInPageActsOnTheRequestingWindow) {
  FolderRun run;
  run.drive = [&]() {
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    // Drops earlier records, so the count of three below covers these requests alone.
    cef_test::ClearFindCalls();
    EXPECT_TRUE(page->Send("search_page", "[\"Tess\", true, false, false]"));
    EXPECT_TRUE(page->Send("search_page", "[\"versions\", false, true, true]"));
    EXPECT_TRUE(page->Send("stop_search", "[]"));
    EXPECT_TRUE(cef_test::WaitUntil(
        []() { return cef_test::FindCalls().size() == 3; }, kWaitMs));
    std::vector<cef_test::FindCall> calls = cef_test::FindCalls();
    // Asserted again because the wait above only notes a time-out, and the code below indexes
    // three entries.
    ASSERT_EQ(calls.size(), 3u);
    for (const cef_test::FindCall& call : calls) {
      EXPECT_EQ(call.browser_id, page->GetIdentifier());
      EXPECT_EQ(call.identifier, 0);
    }
    // The flags after the text arrive as forward, match_case and find_next: true, false, false
    // here and the reverse in the second call, so each one is seen in both states.
    EXPECT_EQ(calls[0].text, "Tess");
    EXPECT_TRUE(calls[0].forward);
    EXPECT_FALSE(calls[0].match_case);
    EXPECT_FALSE(calls[0].find_next);
    EXPECT_EQ(calls[1].text, "versions");
    EXPECT_FALSE(calls[1].forward);
    EXPECT_TRUE(calls[1].match_case);
    EXPECT_TRUE(calls[1].find_next);
    // The stop request carries no arguments, yet the recorded call must also clear the selection.
    EXPECT_TRUE(calls[2].stop);
    EXPECT_TRUE(calls[2].clear_selection);
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// The dialog opens in the default path's folder, which is made first; the
// request's values reach the dialog unchanged.
TEST(RequestWindowTest, FileDialogMakesItsStartFolderAndPassesItsValues) {
  FolderRun run;
  const fs::path root = run.root;
  fs::create_directories(root / "exists");
  std::ofstream((root / "plain-file").string()) << "x";
  run.drive = [&]() {
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    struct Case {
      int mode;
      std::string path;
      std::vector<fs::path> made;  // folders that exist afterwards
      std::vector<fs::path> absent;
      std::string logged;  // an ERROR line, when one is due
    } cases[] = {
        {0, "", {}, {}, ""},
        {2,
         (root / "f1" / "f2" / "f3").string(),
         {root / "f1" / "f2" / "f3"},
         {},
         ""},
        {0,
         (root / "g1" / "g2" / "game.txt").string(),
         {root / "g1" / "g2"},
         {root / "g1" / "g2" / "game.txt"},
         ""},
        {3, "bare-name.txt", {}, {fs::path(run.workDir) / "bare-name.txt"}, ""},
        {1, (root / "exists" / "a.txt").string(), {root / "exists"}, {}, ""},
        {0,
         (root / "plain-file" / "x.txt").string(),
         {},
         {},
         "Couldn't create directory " + (root / "plain-file").string() + ": "},
        {2,
         (root / "plain-file" / "sub").string(),
         {},
         {},
         "Couldn't create directory \"" +
             (root / "plain-file" / "sub").string() + "\": "},
    };
    int replies = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.mode);
      SCOPED_TRACE(c.path);
      cef_test::ClearFileDialogRequests();
      cef_test::CancelNextFileDialog();
      cef_test::ScopedLogCapture log;
      EXPECT_TRUE(page->Send("open_file_dialog",
                             "[" + std::to_string(c.mode) + ", \"Pick one\", " +
                                 Quoted(c.path) + ", [], 0, false, 1]"));
      ASSERT_TRUE(
          page->WaitFor("open_file_dialog_callback", ++replies, kWaitMs));
      std::vector<cef_test::FileDialogRequest> requests =
          cef_test::FileDialogRequests();
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].browser_id, page->GetIdentifier());
      EXPECT_EQ(requests[0].mode, c.mode) << "no flag bits are added";
      EXPECT_EQ(requests[0].title, "Pick one");
      EXPECT_EQ(requests[0].default_file_path, c.path);
      EXPECT_TRUE(requests[0].accept_filters.empty());
      for (const fs::path& made : c.made)
        EXPECT_TRUE(fs::is_directory(made)) << made;
      for (const fs::path& absent : c.absent)
        EXPECT_FALSE(fs::exists(absent)) << absent;
      if (c.logged.empty())
        EXPECT_FALSE(log.Contains("Couldn't create directory"));
      else
        EXPECT_TRUE(log.Contains(c.logged)) << c.logged;
    }
    EXPECT_FALSE(fs::exists(root / "g1" / "g2" / "game.txt"));

    // Filters and the selected one go as they came.
    cef_test::ClearFileDialogRequests();
    cef_test::CancelNextFileDialog();
    EXPECT_TRUE(page->Send(
        "open_file_dialog",
        "[1, \"\", \"\", [\"Text|.txt;.log\", \"image/*\"], 1, false, 2]"));
    ASSERT_TRUE(page->WaitFor("open_file_dialog_callback", ++replies, kWaitMs));
    ASSERT_EQ(cef_test::FileDialogRequests().size(), 1u);
    EXPECT_EQ(cef_test::FileDialogRequests()[0].accept_filters,
              (std::vector<std::string>{"Text|.txt;.log", "image/*"}));
    EXPECT_EQ(cef_test::FileDialogRequests()[0].selected_accept_filter, 1);
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// What the page receives when its dialog closes: a cancel, several files in
// the dialog's order (a real dialog, answered as a user would), and the
// contents of a small, an empty and an over-cap file.
TEST(RequestWindowTest, FileDialogOutcomesReachTheWindowThatAsked) {
  FolderRun run;
  const fs::path root = run.root;
  for (const char* name : {"a.txt", "b.txt", "c.txt"})
    std::ofstream((root / name).string()) << name;
  std::ofstream((root / "empty.txt").string()).close();
  const fs::path big = root / "big.bin";
  std::ofstream(big.string()).close();
  ASSERT_EQ(truncate(big.c_str(), RunFileDialogCallback::MAX_READ_SIZE + 1), 0);
  run.drive = [&]() {
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    const std::string reply = "open_file_dialog_callback";
    size_t replies = 0;

    cef_test::CancelNextFileDialog();
    // Each request carries the page's id for it, which its answer repeats.
    EXPECT_TRUE(
        page->Send("open_file_dialog", "[0, \"\", \"\", [], 0, false, 1]"));
    ASSERT_TRUE(page->WaitFor(reply, ++replies, kWaitMs));
    EXPECT_EQ(page->MessagesNamed(reply).back().json, "[0,false,[],1]");

    // Three files chosen, in the dialog's order.
    cef_test::AnswerNextFileDialog(
        {(root / "c.txt").string(), (root / "a.txt").string(),
         (root / "b.txt").string()},
        1);
    EXPECT_TRUE(
        page->Send("open_file_dialog",
                   "[1, \"Files\", \"\", [\"a\", \"b\"], 1, false, 2]"));
    ASSERT_TRUE(page->WaitFor(reply, ++replies, kWaitMs));
    EXPECT_EQ(page->MessagesNamed(reply).back().json,
              "[1,false,[" + Quoted((root / "c.txt").string()) + "," +
                  Quoted((root / "a.txt").string()) + "," +
                  Quoted((root / "b.txt").string()) + "],2]");

    // A real dialog in the window, three files chosen as a user would.
    EXPECT_TRUE(page->Send("open_file_dialog", "[1, \"Files\", " +
                                                   Quoted(root.string() + "/") +
                                                   ", [], 0, false, 3]"));
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() { return cef_test::IsFileDialogOpen(page->GetIdentifier()); },
        kWaitMs));
    // A second request while it is open is answered at once as cancelled,
    // with its own id, and the open dialog stays.
    EXPECT_TRUE(page->Send("open_file_dialog",
                           "[0, \"Another\", \"\", [], 0, true, 4]"));
    ASSERT_TRUE(page->WaitFor(reply, ++replies, kWaitMs));
    EXPECT_EQ(page->MessagesNamed(reply).back().json, "[0,false,[],4]");
    EXPECT_TRUE(cef_test::IsFileDialogOpen(page->GetIdentifier()));
    EXPECT_TRUE(cef_test::AnswerOpenFileDialog(
        page->GetIdentifier(),
        {(root / "a.txt").string(), (root / "b.txt").string(),
         (root / "c.txt").string()}));
    ASSERT_TRUE(page->WaitFor(reply, ++replies, kWaitMs));
    EXPECT_EQ(page->MessagesNamed(reply).back().json,
              "[0,false,[" + Quoted((root / "a.txt").string()) + "," +
                  Quoted((root / "b.txt").string()) + "," +
                  Quoted((root / "c.txt").string()) + "],3]");
    EXPECT_TRUE(cef_test::FlushThread(TID_FILE));
    EXPECT_TRUE(cef_test::FlushThread(TID_UI));
    EXPECT_EQ(page->MessagesNamed(reply).size(), replies);

    // Contents: 5 bytes, none, and more than the cap.
    cef_test::AnswerNextFileDialog({(root / "a.txt").string()}, 0);
    EXPECT_TRUE(
        page->Send("open_file_dialog", "[0, \"\", \"\", [], 0, true, 5]"));
    ASSERT_TRUE(page->WaitFor(reply, ++replies, kWaitMs));
    CefRefPtr<CefListValue> arguments =
        page->MessagesNamed(reply).back().arguments;
    ASSERT_EQ(arguments->GetSize(), 5u);
    EXPECT_EQ(arguments->GetInt(4), 5);
    EXPECT_TRUE(arguments->GetBool(1));
    EXPECT_EQ(arguments->GetString(2).ToString(), (root / "a.txt").string());
    ASSERT_EQ(arguments->GetType(3), VTYPE_BINARY);
    std::string bytes(arguments->GetBinary(3)->GetSize(), ' ');
    arguments->GetBinary(3)->GetData(&bytes[0], bytes.size(), 0);
    EXPECT_EQ(bytes, "a.txt");

    cef_test::AnswerNextFileDialog({(root / "empty.txt").string()}, 0);
    EXPECT_TRUE(
        page->Send("open_file_dialog", "[0, \"\", \"\", [], 0, true, 6]"));
    ASSERT_TRUE(page->WaitFor(reply, ++replies, kWaitMs));
    EXPECT_EQ(page->MessagesNamed(reply).back().json,
              "[0,true," + Quoted((root / "empty.txt").string()) + ",null,6]");

    cef_test::AnswerNextFileDialog({big.string()}, 0);
    EXPECT_TRUE(
        page->Send("open_file_dialog", "[0, \"\", \"\", [], 0, true, 7]"));
    ASSERT_TRUE(page->WaitFor(reply, ++replies, kWaitMs));
    EXPECT_EQ(page->MessagesNamed(reply).back().json, "[0,false,[],7]");
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// A negative token must open a window just as a positive one does, and reach the URL with its
// sign.
TEST(RequestWindowTest, LogWindowsOpenForAnyToken) {
  FolderRun run;
  run.drive = [&]() {
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->Send("open_log_window", "[7]"));
    EXPECT_TRUE(page->Send("open_log_window", "[-2]"));
    // Read without a wait, since Send calls the dispatcher directly. Index 0 is left to the
    // launcher window, which was open before.
    std::vector<cef_test::WindowState> windows = cef_test::ListWindows();
    ASSERT_EQ(windows.size(), 3u) << "opened at once, on the UI thread";
    EXPECT_EQ(windows[1].url, "orvanti://launcher/log.html#/log?token=7");
    EXPECT_EQ(windows[2].url, "orvanti://launcher/log.html#/log?token=-2");
    EXPECT_EQ(windows[1].width, 900);
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// An entry of the packaged pages is written byte for byte below the working
// or the lock directory, and nowhere else.
TEST(RequestWindowTest, ExtractionWritesOnlyBelowTheWorkingAndLockFolders) {
  FolderRun run;
  const fs::path root = run.root;
  // The lock folder lies beside the working folder, not in it, so the second case passes only if
  // it is accepted as a root of its own.
  run.lockDir = (root / "lock").string();
  fs::create_directories(root / "lock");
  fs::create_directories(root / "outside");
  fs::create_directories(fs::path(run.workDir) / "pages");
  // A destination through this link reads as if it were below the working folder but resolves to
  // outside.
  fs::create_directory_symlink(root / "outside",
                               fs::path(run.workDir) / "escape");
  const std::string expected =
      ReadFile(std::string(TESSALINE_UI_SOURCE_DIR) + "/launcher.html");
  run.drive = [&]() {
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    const std::string reply = "extract_file_callback";
    // Two destinations are accepted. The refused ones are a folder outside, the link to it, the
    // working folder itself, an unknown entry and a missing parent folder, which is not created.
    struct Case {
      std::string entry;
      fs::path destination;
      std::string error;  // "" for success
    } cases[] = {
        {"launcher.html", fs::path(run.workDir) / "pages" / "copy.html", ""},
        {"css/launcher.css", root / "lock" / "style.css", ""},
        {"launcher.html", root / "outside" / "copy.html", "cant_access_file"},
        {"launcher.html", fs::path(run.workDir) / "escape" / "copy.html",
         "cant_access_file"},
        {"launcher.html", fs::path(run.workDir), "cant_access_file"},
        {"no-such-entry.html", fs::path(run.workDir) / "none.html",
         "cant_access_file"},
        {"launcher.html", fs::path(run.workDir) / "missing" / "copy.html",
         "cant_access_file"},
    };
    // Serves as the request's token and as the count of earlier replies: the first case sends 0
    // and waits for one reply.
    int token = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.entry + " -> " + c.destination.string());
      EXPECT_TRUE(page->Send(
          "extract_file", "[" + std::to_string(token) + ", " + Quoted(c.entry) +
                              ", " + Quoted(c.destination.string()) + "]"));
      ASSERT_TRUE(page->WaitFor(reply, token + 1, kWaitMs));
      CefRefPtr<CefListValue> answer =
          page->MessagesNamed(reply).back().arguments;
      EXPECT_EQ(answer->GetInt(0), token);
      // Success is exactly the token and true; a failure adds a dictionary holding the error name.
      if (c.error.empty()) {
        EXPECT_EQ(page->MessagesNamed(reply).back().json,
                  "[" + std::to_string(token) + ",true]");
      } else {
        ASSERT_EQ(answer->GetSize(), 3u);
        EXPECT_FALSE(answer->GetBool(1));
        EXPECT_EQ(answer->GetDictionary(2)->GetString("error").ToString(),
                  c.error);
        // The working folder is itself one of the refused destinations and exists anyway, so it is
        // left out of this check.
        if (c.destination != fs::path(run.workDir)) {
          EXPECT_FALSE(fs::exists(c.destination));
        }
      }
      ++token;
    }
    // Compared after the loop, so the refused requests that came later must not have altered the
    // copy either.
    EXPECT_EQ(
        ReadFile((fs::path(run.workDir) / "pages" / "copy.html").string()),
        expected);
    EXPECT_EQ(
        ReadFile((root / "lock" / "style.css").string()),
        ReadFile(std::string(TESSALINE_UI_SOURCE_DIR) + "/css/launcher.css"));
    // Also covers the link case, whose file would have landed here.
    EXPECT_TRUE(fs::is_empty(root / "outside"));
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// Starts a game instance for `page` on a scripted process, closes every
// window so that the launcher hides, and crashes the game: the launcher
// window comes back for the report. Returns the crashed instance's token.
int CrashWhileHidden(CefRefPtr<WindowRecorder> page) {
  std::shared_ptr<GameController> controller =
      ClientHandler::GetInstance()->GetGameController();
  auto starter = std::make_shared<game_test::FakeStarter>();
  const int token = controller->AddStarterForTesting(starter);
  auto callbacks = std::make_shared<GameCallbacks>(3, page.get(), false);
  callbacks->SetVersionId("crashing-1.0");
  callbacks->OnReady(token, 0, 0);
  EXPECT_TRUE(
      page->Send("start_game_instance", "[" + std::to_string(token) + "]"));
  auto process = std::make_shared<game_test::ScriptedProcess>();
  starter->promise.set_value({callbacks, process});
  EXPECT_TRUE(page->WaitFor("game_callback", 2, kWaitMs)) << "playing";
  cef_test::ScopedLogCapture log;
  cef_test::CloseWindowAsUser(FindLauncherWindow());
  EXPECT_TRUE(cef_test::WaitUntil(
      [&]() { return log.Contains("Hiding launcher!"); }, kWaitMs));
  process->Exit(1);
  EXPECT_TRUE(
      cef_test::WaitUntil([]() { return !!FindLauncherWindow(); }, kWaitMs));
  return token;
}

// A game that crashes while no launcher window is open leaves its report
// for the page; the launcher window comes back, and only once a page has
// fetched the report may the launcher quit.
TEST(RequestWindowTest, ACrashWaitsForThePageThenTheLauncherQuits) {
  FolderRun run;
  run.drive = [&]() {
    std::shared_ptr<GameController> controller =
        ClientHandler::GetInstance()->GetGameController();
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    // The crash: no page hears it; the launcher window opens again.
    const int token = CrashWhileHidden(page);
    EXPECT_EQ(page->MessagesNamed("game_callback").size(), 2u);
    EXPECT_FALSE(controller->CanClose()) << "the report waits for a page";

    CefRefPtr<WindowRecorder> next = LoadedLauncherPage();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Send("pop_pending_crash_list", "[1]"));
    EXPECT_TRUE(next->Send("pop_pending_crash_list", "[2]"));
    std::vector<cef_test::SentMessage> lists =
        next->MessagesNamed("pending_crash_list");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].arguments->GetInt(0), 1);
    CefRefPtr<CefDictionaryValue> crashes =
        lists[0].arguments->GetDictionary(1);
    ASSERT_EQ(crashes->GetSize(), 1u);
    CefRefPtr<CefDictionaryValue> crash =
        crashes->GetDictionary(std::to_string(token));
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->GetString("versionId").ToString(), "crashing-1.0");
    EXPECT_TRUE(crash->HasKey("crashReport"));
    EXPECT_TRUE(crash->HasKey("crashReportFile"));
    EXPECT_EQ(lists[1].json, "[2,{}]") << "each crash is delivered once";

    // Now closing the window quits.
    EXPECT_TRUE(controller->CanClose());
    CloseEveryWindow();
  };
  run.after = ExpectShutDown(run.workDir);
  RunLauncherInChild(run);
}

// A launcher window that closes before its page fetched the waiting report
// is opened again rather than left hidden for good; a window that keeps
// closing unfetched lets the report go, and the launcher quits.
TEST(RequestWindowTest, AnUncollectedCrashReportReopensTheLauncherWindow) {
  FolderRun run;
  run.drive = [&]() {
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    CrashWhileHidden(page);
    cef_test::ScopedLogCapture log;
    for (int reopened = 1; reopened <= 3; ++reopened) {
      SCOPED_TRACE(reopened);
      CefRefPtr<CefBrowser> window = FindLauncherWindow();
      ASSERT_TRUE(window);
      cef_test::CloseWindowAsUser(window);
      // Another window, not the one that closed.
      ASSERT_TRUE(cef_test::WaitUntil(
          [&]() {
            CefRefPtr<CefBrowser> next = FindLauncherWindow();
            return next && !next->IsSame(window);
          },
          kWaitMs));
    }
    EXPECT_FALSE(log.Contains("Hiding launcher!"));
    EXPECT_FALSE(log.Contains("Shutting down!"));
    cef_test::CloseWindowAsUser(FindLauncherWindow());
  };
  run.after = [&](int result) {
    ExpectShutDown(run.workDir)(result);
    const std::string log = ReadFile(run.workDir + "/launcher_log.txt");
    EXPECT_NE(log.find("Dropping 1 crash report(s) that no page collected"),
              std::string::npos);
  };
  RunLauncherInChild(run);
}

// Once a page has collected the report, the next unfetched close starts
// the count again; a quit request (SIGTERM) then ends the launcher although
// a newer report waits.
TEST(RequestWindowTest, AQuitRequestEndsTheLauncherWhileACrashReportWaits) {
  FolderRun run;
  run.drive = [&]() {
    CefRefPtr<WindowRecorder> page = LoadedLauncherPage();
    ASSERT_TRUE(page);
    CrashWhileHidden(page);
    CefRefPtr<WindowRecorder> next = LoadedLauncherPage();
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->Send("pop_pending_crash_list", "[1]"));
    ASSERT_TRUE(next->WaitFor("pending_crash_list", 1, kWaitMs));
    CrashWhileHidden(next);
    ASSERT_TRUE(cef_test::WaitUntil(
        []() { return foundation::MainMenu::isLoaded(); }, kWaitMs));
    kill(getpid(), SIGTERM);
  };
  run.after = [&](int result) {
    ExpectShutDown(run.workDir)(result);
    const std::string log = ReadFile(run.workDir + "/launcher_log.txt");
    EXPECT_EQ(log.find("Reopening the launcher"), std::string::npos);
    EXPECT_NE(log.find("Dropping 1 crash report(s) that no page collected"),
              std::string::npos);
  };
  RunLauncherInChild(run);
}

}  // namespace
}  // namespace launcher_test
