// The launcher host as the bootstrap starts it: the launcher window, its
// pages and events, the log windows, and every way of closing and quitting.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "GameCallbacksTestUtil.h"
#include "GameControllerTestUtil.h"
#include "foundation/Application.h"
#include "foundation/MainMenu.h"
#include "foundation/test/WorkspaceRecorder.h"
#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_recording_browser.h"
#include "include/test/cef_test_threads.h"
#include "launcher_run.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameController.h"
#include "shared/ui/ClientHandler.h"
#include "test_support/scoped_temp_dir.h"
#include "window_recorder.h"

namespace launcher_test {
namespace {

const char kLauncherURL[] = "orvanti://launcher/launcher.html";
constexpr int kWait = 20000;

CefRefPtr<CefBrowser> LauncherWindow() {
  for (const cef_test::WindowState& window : cef_test::ListWindows()) {
    if (window.url.rfind(kLauncherURL, 0) == 0)
      return window.browser;
  }
  return nullptr;
}

cef_test::WindowState StateOf(CefRefPtr<CefBrowser> browser) {
  for (const cef_test::WindowState& window : cef_test::ListWindows()) {
    if (window.browser->IsSame(browser))
      return window;
  }
  return cef_test::WindowState();
}

std::string Evaluate(CefRefPtr<CefBrowser> browser, const std::string& js) {
  std::string result, error;
  EXPECT_TRUE(cef_test::RunJavaScript(browser, js, &result, kWait, &error))
      << js << ": " << error;
  return result;
}

// Waits for the browser's first load to end and its document to be
// complete, an error page shown in its place included.
void WaitForPage(CefRefPtr<CefBrowser> browser) {
  EXPECT_TRUE(cef_test::WaitForLoadFinished(browser, kWait));
  EXPECT_TRUE(cef_test::WaitUntil(
      [&]() {
        std::string state;
        return !browser->IsLoading() &&
               cef_test::RunJavaScript(browser, "document.readyState", &state,
                                       kWait) &&
               state == "\"complete\"" && !browser->IsLoading();
      },
      kWait));
}

// Closes every window as the user would and waits until none is left.
void CloseAllAsUser() {
  for (const cef_test::WindowState& window : cef_test::ListWindows())
    cef_test::CloseWindowAsUser(window.browser);
}

std::string Describe(
    const std::vector<foundation::test::WorkspaceRequest>& requests) {
  std::string text;
  for (const foundation::test::WorkspaceRequest& request : requests)
    text += request.contentType + " " + request.target + "\n";
  return text;
}

struct TempRun : LauncherRun {
  TempRun() {
    workDir = root + "/work";
    mkdir(workDir.c_str(), 0700);
  }
  tessaline_test::ScopedTempDir temp{"launcher_host"};
  std::string root = temp.path().string();
};

TEST(LauncherHostTest, LauncherWindowOpensAndClosingItQuits) {
  TempRun run;
  // A relative working directory: the log lies relative to the current one.
  run.currentDir = run.root;
  run.workDir = "work";
  std::ofstream(run.root + "/work/launcher_log.txt") << "from the last run\n";
  const std::string snapshot =
      std::string(LAUNCHER_TEST_OUTPUT_DIR) + "/launcher_window.png";
  unlink(snapshot.c_str());
  run.drive = [&]() {
    std::vector<cef_test::WindowState> windows = cef_test::ListWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].url, kLauncherURL);
    EXPECT_EQ(windows[0].width, 600);
    EXPECT_EQ(windows[0].height, 600);
    CefRefPtr<CefBrowser> browser = windows[0].browser;
    WaitForPage(browser);
    // The packaged page, and the window's title follows its title.
    EXPECT_EQ(Evaluate(browser, "document.querySelector('h1').textContent"),
              "\"Tessaline\"");
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return StateOf(browser).window_title == "Tessaline Launcher"; },
        kWait))
        << StateOf(browser).window_title;
    EXPECT_TRUE(cef_test::WriteSnapshot(browser, snapshot, kWait));
    cef_test::CloseWindowAsUser(browser);
  };
  run.after = [&](int result) {
    EXPECT_EQ(result, 0);
    const std::string log = ReadFile(run.root + "/work/launcher_log.txt");
    EXPECT_EQ(log.find("from the last run"), std::string::npos);
    EXPECT_NE(log.find("Shutting down!"), std::string::npos) << log;
  };
  RunLauncherInChild(run);
  struct stat info;
  ASSERT_EQ(stat(snapshot.c_str(), &info), 0);
  EXPECT_GT(info.st_size, 1000);
}

TEST(LauncherHostTest, TitleOfTheWindowFollowsThePage) {
  TempRun run;
  run.drive = [&]() {
    CefRefPtr<CefBrowser> browser = LauncherWindow();
    ASSERT_TRUE(browser);
    WaitForPage(browser);
    for (const std::string title : {"Tessaline", "Second & <title>"}) {
      Evaluate(browser,
               "document.title = " + std::string("'") + title + "'; 0");
      EXPECT_TRUE(cef_test::WaitUntil(
          [&]() { return StateOf(browser).window_title == title; }, kWait))
          << StateOf(browser).window_title;
    }
    CloseAllAsUser();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// The page reads "orvanti://versions/installed/" across origins: the second
// provider answers what the first leaves alone.
TEST(LauncherHostTest, PageListsTheInstalledVersions) {
  TempRun run;
  for (const std::string id : {"1.0", "2.0-pre"}) {
    const std::string folder = run.workDir + "/versions/" + id;
    mkdir((run.workDir + "/versions").c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    std::ofstream(folder + "/" + id + ".json") << "{\"id\": \"" << id << "\"}";
  }
  run.drive = [&]() {
    CefRefPtr<CefBrowser> browser = LauncherWindow();
    ASSERT_TRUE(browser);
    WaitForPage(browser);
    std::string names;
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() {
          return cef_test::RunJavaScript(
                     browser,
                     "Array.from(document.querySelectorAll('#versions li'))"
                     ".map(function (li) { return li.textContent; }).join()",
                     &names, kWait) &&
                 names == "\"1.0,2.0-pre\"";
        },
        kWait))
        << names;
    CloseAllAsUser();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

TEST(LauncherHostTest, MissingEntryShowsTheLoadErrorPage) {
  TempRun run;
  run.drive = [&]() {
    CefRefPtr<CefBrowser> browser = LauncherWindow();
    ASSERT_TRUE(browser);
    WaitForPage(browser);
    const std::string missing = "orvanti://launcher/missing&'it'.html";
    browser->GetMainFrame()->LoadURL(missing);
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() {
          std::string text;
          return cef_test::RunJavaScript(
                     browser, "document.body ? document.body.innerText : ''",
                     &text, kWait) &&
                 text.find("Failed to load URL " + missing) !=
                     std::string::npos;
        },
        kWait));
    // One heading whose text holds the address as typed, "&" and "'"
    // shown as text, and the error code in decimal in parentheses.
    EXPECT_EQ(Evaluate(browser, "document.querySelectorAll('h2').length"), "1");
    const std::string text = Evaluate(browser, "document.body.innerText");
    EXPECT_EQ(text.rfind("\"Failed to load URL " + missing + " with error ", 0),
              0u)
        << text;
    EXPECT_NE(text.find(" (-"), std::string::npos) << text;
    EXPECT_NE(text.find(").\""), std::string::npos) << text;
    EXPECT_EQ(Evaluate(browser, "document.body.bgColor"), "\"white\"");
    // The error page shows under the failed address, which is of the
    // launcher's own origin; a page of another origin is not.
    EXPECT_EQ(Evaluate(browser, "location.href"), "\"" + missing + "\"");
    EXPECT_TRUE(ClientHandler::IsLauncherDocument(missing));
    browser->GetMainFrame()->LoadURL("about:blank");
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return StateOf(browser).url == "about:blank"; }, kWait));
    EXPECT_FALSE(ClientHandler::IsLauncherDocument(StateOf(browser).url));
    CloseAllAsUser();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

TEST(LauncherHostTest, PopupsAndNewTabsGoToTheSystemBrowser) {
  TempRun run;
  run.drive = [&]() {
    CefRefPtr<CefBrowser> browser = LauncherWindow();
    ASSERT_TRUE(browser);
    WaitForPage(browser);
    foundation::test::ScopedWorkspaceRecorder recorder;
    const std::vector<foundation::test::WorkspaceRequest> expected = {
        {"url", "https://tessaline.invalid/news"},
        {"url", "http://tessaline.invalid/help"},
    };
    cef_test::TriggerPopup(browser, expected[0].target,
                           cef_test::PopupTrigger::kWindowOpen);
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return recorder.requests().size() == 1; }, kWait));
    cef_test::TriggerPopup(browser, expected[1].target,
                           cef_test::PopupTrigger::kBlankTargetLink);
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return recorder.requests().size() == 2; }, kWait));
    // Only web addresses are handed on; the others open nothing at all.
    cef_test::TriggerPopup(browser, "file:///etc/passwd",
                           cef_test::PopupTrigger::kWindowOpen);
    cef_test::TriggerPopup(browser, "orvanti://launcher/launcher.html",
                           cef_test::PopupTrigger::kBlankTargetLink);
    Evaluate(browser, "0");
    EXPECT_TRUE(cef_test::FlushThread(TID_IO));
    EXPECT_TRUE(cef_test::FlushThread(TID_UI));
    EXPECT_EQ(recorder.requests(), expected) << Describe(recorder.requests());
    EXPECT_EQ(cef_test::ListWindows().size(), 1u)
        << "no popup window was created";
    EXPECT_EQ(StateOf(browser).url, kLauncherURL) << "the page stayed";
    CloseAllAsUser();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

TEST(LauncherHostTest, ContextMenuOnlyOnSelectionOrEditable) {
  TempRun run;
  run.drive = [&]() {
    CefRefPtr<CefBrowser> browser = LauncherWindow();
    ASSERT_TRUE(browser);
    WaitForPage(browser);
    EXPECT_EQ(cef_test::ShowContextMenu(browser, CM_TYPEFLAG_PAGE), 0);
    EXPECT_EQ(cef_test::ShowContextMenu(browser, CM_TYPEFLAG_LINK), 0);
    EXPECT_GT(cef_test::ShowContextMenu(browser, CM_TYPEFLAG_SELECTION), 0);
    EXPECT_GT(cef_test::ShowContextMenu(browser, CM_TYPEFLAG_EDITABLE), 0);
    CloseAllAsUser();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

TEST(LauncherHostTest, LogWindowsAndReopeningTheLauncherWindow) {
  TempRun run;
  run.drive = [&]() {
    ClientHandler* handler = ClientHandler::GetInstance();
    ASSERT_TRUE(handler);
    cef_test::ScopedLogCapture log;
    // Each call opens a window of its own, also for the same token.
    handler->CreateLogWindow(7);
    handler->CreateLogWindow(7);
    std::vector<cef_test::WindowState> windows = cef_test::ListWindows();
    ASSERT_EQ(windows.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(windows[i].url, "orvanti://launcher/log.html#/log?token=7");
      EXPECT_EQ(windows[i].width, 900);
      EXPECT_EQ(windows[i].height, 600);
    }
    // While the launcher window is open, asking for it does nothing.
    handler->CreateLauncherBrowser();
    EXPECT_EQ(cef_test::ListWindows().size(), 3u);

    // Closing the launcher window while log windows stay keeps the
    // application shown; a new launcher window can be opened afterwards.
    cef_test::CloseWindowAsUser(windows[0].browser);
    EXPECT_TRUE(cef_test::WaitUntil(
        []() { return cef_test::ListWindows().size() == 2; }, kWait));
    EXPECT_TRUE(log.Contains("Showing launcher!"));
    EXPECT_FALSE(LauncherWindow());
    handler->CreateLauncherBrowser();
    EXPECT_TRUE(LauncherWindow());
    EXPECT_EQ(cef_test::ListWindows().size(), 3u);

    // A log window closing beside the launcher window.
    cef_test::CloseWindowAsUser(windows[1].browser);
    EXPECT_TRUE(cef_test::WaitUntil(
        []() { return cef_test::ListWindows().size() == 2; }, kWait));
    EXPECT_FALSE(log.Contains("Shutting down!"));
    // The quit request closes the rest, from any thread.
    std::thread([handler]() { handler->CloseAllBrowsers(); }).join();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// While a game starts or runs, closing the last window hides the launcher
// instead of quitting; the game's crash brings the launcher window back, and
// closing it then quits.
TEST(LauncherHostTest, LauncherHidesWhileAGameRunsAndReturnsAfterItsCrash) {
  TempRun run;
  run.drive = [&]() {
    ClientHandler* handler = ClientHandler::GetInstance();
    std::shared_ptr<GameController> controller = handler->GetGameController();
    auto starter = std::make_shared<game_test::FakeStarter>();
    const int token = controller->AddStarterForTesting(starter);
    controller->StartGameInstance(token);

    cef_test::ScopedLogCapture log;
    CefRefPtr<CefBrowser> launcher = LauncherWindow();
    ASSERT_TRUE(launcher);
    cef_test::CloseWindowAsUser(launcher);
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return log.Contains("Hiding launcher!"); }, kWait));
    EXPECT_TRUE(cef_test::ListWindows().empty());
    EXPECT_EQ(foundation::Application::sharedApplication().activationPolicy(),
              foundation::ActivationPolicy::kProhibited);
    // A quit request while hidden for a game under way changes nothing yet.
    handler->CloseAllBrowsers();
    EXPECT_TRUE(cef_test::FlushThread(TID_UI));
    EXPECT_FALSE(log.Contains("Shutting down!"));

    // The game starts and runs; the page that asked for it is elsewhere.
    CefRefPtr<cef_test::RecordingBrowser> page =
        cef_test::RecordingBrowser::Create();
    auto callbacks = std::make_shared<GameCallbacks>(1, page.get(), false);
    callbacks->OnReady(token, 0, 0);
    auto process = std::make_shared<game_test::ScriptedProcess>();
    starter->promise.set_value({callbacks, process});
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return page->messages().size() == 2; }, kWait));
    EXPECT_FALSE(controller->CanClose());

    // It crashes: the launcher window opens again and the application shows.
    process->Exit(1);
    EXPECT_TRUE(
        cef_test::WaitUntil([]() { return !!LauncherWindow(); }, kWait));
    EXPECT_EQ(foundation::Application::sharedApplication().activationPolicy(),
              foundation::ActivationPolicy::kRegular);
    EXPECT_TRUE(
        cef_test::WaitUntil([&]() { return controller->CanClose(); }, kWait));
    EXPECT_FALSE(log.Contains("Shutting down!"));
    CloseAllAsUser();
  };
  run.after = [&](int result) {
    EXPECT_EQ(result, 0);
    EXPECT_NE(
        ReadFile(run.workDir + "/launcher_log.txt").find("Shutting down!"),
        std::string::npos);
  };
  RunLauncherInChild(run);
}

// Every way of giving the Quit command closes all windows and, with no game
// running, makes RunLauncher return 0.
TEST(LauncherHostTest, QuitCommandClosesEveryWindowAndQuits) {
  enum class Quit { kControlQ, kTerm, kInterrupt };
  for (Quit quit : {Quit::kControlQ, Quit::kTerm, Quit::kInterrupt}) {
    SCOPED_TRACE(static_cast<int>(quit));
    TempRun run;
    run.drive = [&]() {
      ClientHandler::GetInstance()->CreateLogWindow(3);
      ASSERT_EQ(cef_test::ListWindows().size(), 2u);
      // The menu is installed in the loop's first pass.
      ASSERT_TRUE(cef_test::WaitUntil(
          []() { return foundation::MainMenu::isLoaded(); }, kWait));
      CefRefPtr<CefBrowser> browser = LauncherWindow();
      ASSERT_TRUE(browser);
      WaitForPage(browser);
      switch (quit) {
        case Quit::kControlQ:
          // A plain "q" is only typed.
          cef_test::PressKey(browser, 'q');
          EXPECT_TRUE(cef_test::FlushThread(TID_UI));
          EXPECT_EQ(cef_test::ListWindows().size(), 2u);
          cef_test::PressKey(browser, 'q', EVENTFLAG_CONTROL_DOWN);
          break;
        case Quit::kTerm:
          kill(getpid(), SIGTERM);
          break;
        case Quit::kInterrupt:
          kill(getpid(), SIGINT);
          break;
      }
    };
    run.after = [&](int result) {
      EXPECT_EQ(result, 0);
      EXPECT_FALSE(foundation::MainMenu::isLoaded());
      struct sigaction action;
      sigaction(SIGTERM, nullptr, &action);
      EXPECT_EQ(action.sa_handler, SIG_DFL)
          << "SIGTERM has its default action again";
    };
    RunLauncherInChild(run);
  }
}

// The client handler receives the working and lock directories in their
// canonical form (the page reads them in the system information); an empty
// lock directory is none, and a path that does not exist stays as given.
TEST(LauncherHostTest, TheHandlerGetsCanonicalDirectories) {
  struct Case {
    const char* name;
    std::string workDir;  // relative to the run's root unless absolute
    std::string lockDir;
    std::string expectedWork;  // relative to the canonical root
    std::string expectedLock;  // "-" for none
  } cases[] = {
      {"relative work directory, no lock directory", "work", "", "work", "-"},
      {"lock directory \".\"", "./work/../work", ".", "work", ""},
      {"a work directory that does not exist", "/nonexistent/tessaline-work",
       "work", "/nonexistent/tessaline-work", "work"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempRun run;
    run.currentDir = run.root;
    run.workDir = c.workDir;
    run.lockDir = c.lockDir;
    const std::string root = boost::filesystem::canonical(run.root).string();
    auto expected = [&root](const std::string& path) {
      if (!path.empty() && path[0] == '/')
        return path;
      return path.empty() ? root : root + "/" + path;
    };
    run.drive = [&]() {
      CefRefPtr<CefBrowser> window = LauncherWindow();
      ASSERT_TRUE(window);
      CefRefPtr<WindowRecorder> page = WindowRecorder::Wrap(window);
      ASSERT_TRUE(page->Send("get_system_info", "[5]"));
      ASSERT_TRUE(page->WaitFor("system_info_callback", 1, kWait));
      CefRefPtr<CefListValue> reply =
          page->MessagesNamed("system_info_callback")[0].arguments;
      CefRefPtr<CefDictionaryValue> info = reply->GetDictionary(1);
      CefRefPtr<CefDictionaryValue> os = info->GetDictionary("os");
      EXPECT_EQ(os->GetString("workDir").ToString(), expected(c.expectedWork));
      if (std::string(c.expectedLock) == "-") {
        EXPECT_FALSE(os->HasKey("lockDir"));
      } else {
        EXPECT_EQ(os->GetString("lockDir").ToString(),
                  expected(c.expectedLock));
      }
      CloseAllAsUser();
    };
    run.after = [](int result) { EXPECT_EQ(result, 0); };
    RunLauncherInChild(run);
  }
}

// A window that closes is forgotten by every game instance: the game
// controller hears of it and tells the instance's starter.
TEST(LauncherHostTest, AClosingWindowIsForgottenByTheGameInstances) {
  TempRun run;
  run.drive = [&]() {
    ClientHandler* handler = ClientHandler::GetInstance();
    auto starter = std::make_shared<game_test::FakeStarter>();
    handler->GetGameController()->AddStarterForTesting(starter);
    handler->CreateLogWindow(0);
    std::vector<cef_test::WindowState> windows = cef_test::ListWindows();
    ASSERT_EQ(windows.size(), 2u);
    CefRefPtr<CefBrowser> log = windows[1].browser;
    EXPECT_TRUE(starter->closed.empty());

    cef_test::CloseWindowAsUser(log);
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return cef_test::ListWindows().size() == 1; }, kWait));
    EXPECT_EQ(starter->closed.size(), 1u);
    EXPECT_TRUE(!starter->closed.empty() && starter->closed[0]->IsSame(log));

    CefRefPtr<CefBrowser> launcher = LauncherWindow();
    cef_test::CloseWindowAsUser(launcher);
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() { return starter->closed.size() == 2; }, kWait));
    EXPECT_TRUE(starter->closed.size() == 2 &&
                starter->closed[1]->IsSame(launcher));
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// Started from a terminal with no desktop: one line on standard error says
// what is missing, and RunLauncher returns a failure at once, without
// running a loop that nothing could end.
TEST(LauncherHostTest, WithoutADisplayItSaysWhyAndFails) {
  TempRun run;
  run.withoutDisplay = true;
  run.stderrFile = run.root + "/stderr.txt";
  run.timeoutSeconds = 20;
  run.drive = []() { ADD_FAILURE() << "no window can open without a display"; };
  run.after = [&](int result) {
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ClientHandler::GetInstance(), nullptr);
  };
  RunLauncherInChild(run);
  const std::string said = ReadFile(run.stderrFile);
  EXPECT_EQ(
      "The Tessaline launcher cannot start: no display: DISPLAY is not "
      "set (see " +
          run.workDir + "/launcher_log.txt)\n",
      said);
  EXPECT_NE(ReadFile(run.workDir + "/launcher_log.txt").find("No display"),
            std::string::npos);
}

}  // namespace
}  // namespace launcher_test
