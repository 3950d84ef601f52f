/*
 * Checks ClientHandler without opening a real window: what its getters hand out, the page it shows
 * for a failed load, and the choice between hiding and quitting once no window is left. The
 * fixture builds a fresh handler over a temporary directory for each test, and the tests call its
 * methods directly. RecordingFrame stands in for a page's frame and a fake starter for a game's
 * start, while the captured log shows which decision was taken.
 */
#include "shared/ui/ClientHandler.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "GameControllerTestUtil.h"
#include "foundation/Application.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_threads.h"
#include "shared/game/GameController.h"
#include "shared/io/FileDownloadClient.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

// Records what is loaded into it; every other call does nothing.
class RecordingFrame : public CefFrame {
 public:
  bool IsValid() override { return true; }
  void Undo() override {}
  void Redo() override {}
  void Cut() override {}
  void Copy() override {}
  void Paste() override {}
  void SelectAll() override {}
  void LoadRequest(CefRefPtr<CefRequest> /*request*/) override {}
  void LoadURL(const CefString& /*url*/) override {}
  // Keeps the page text first and the address second, the order in which the error page test reads
  // them.
  void LoadString(const CefString& string_val, const CefString& url) override {
    loads.push_back({string_val.ToString(), url.ToString()});
  }
  void ExecuteJavaScript(const CefString& /*code*/,
                         const CefString& /*script_url*/,
                         int /*start_line*/) override {}
  bool IsMain() override { return true; }
  bool IsFocused() override { return true; }
  CefString GetName() override { return CefString(); }
  int64 GetIdentifier() override { return 1; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return CefString(); }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }

  std::vector<std::pair<std::string, std::string>> loads;

 private:
  IMPLEMENT_REFCOUNTING(RecordingFrame);
};

class ClientHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    workDir = temp.path();
    // It lives on after the test: the controller it owns holds it.
    handler = new ClientHandler(workDir, boost::none, "java");
  }

  // Declared first, so destroyed last: members go in reverse order, and the browser threads
  // outlast the handler reference and the temporary directory.
  cef_test::ScopedBrowserThreads threads;
  tessaline_test::ScopedTempDir temp{"handler"};
  fs::path workDir;
  CefRefPtr<ClientHandler> handler;
};

TEST_F(ClientHandlerTest, IsTheInstanceAndItsOwnHandlers) {
  EXPECT_EQ(ClientHandler::GetInstance(), handler.get());
  EXPECT_EQ(handler->GetLifeSpanHandler().get(),
            static_cast<CefLifeSpanHandler*>(handler.get()));
  EXPECT_EQ(handler->GetRequestHandler().get(),
            static_cast<CefRequestHandler*>(handler.get()));
  EXPECT_EQ(handler->GetContextMenuHandler().get(),
            static_cast<CefContextMenuHandler*>(handler.get()));
  EXPECT_FALSE(handler->GetDialogHandler());
  EXPECT_FALSE(handler->GetJSDialogHandler());
  EXPECT_FALSE(handler->GetRenderHandler());
  EXPECT_TRUE(handler->GetAnalytics());
  EXPECT_TRUE(handler->GetGameController());
  // Page requests are not dispatched: left unhandled.
  EXPECT_FALSE(
      handler->OnProcessMessageReceived(nullptr, PID_RENDERER, nullptr));
}

TEST_F(ClientHandlerTest,
       DownloadsKeepTheirTemporaryFilesInTheWorkingDirectory) {
  // The jar lies several folders down, yet its temporary directory is .downloads at the top of the
  // working directory, not a folder beside the jar.
  EXPECT_EQ(workDir / ".downloads",
            FileDownloadClient::TemporaryDirectoryFor(workDir / "libraries" /
                                                      "org" / "a" / "a.jar"));
}

TEST_F(ClientHandlerTest, LoadErrorPageEscapesAndShowsTheCode) {
  CefRefPtr<RecordingFrame> frame(new RecordingFrame());
  // A load the browser stopped itself leaves the frame alone.
  handler->OnLoadError(nullptr, frame.get(), ERR_ABORTED, "ERR_ABORTED",
                       "orvanti://launcher/launcher.html");
  EXPECT_TRUE(frame->loads.empty());

  // Holds the five characters that need escaping in HTML: both angle brackets, the ampersand and
  // both kinds of quote.
  const std::string url = "orvanti://launcher/a<b>&\"c'.html";
  handler->OnLoadError(nullptr, frame.get(), ERR_NAME_NOT_RESOLVED,
                       "ERR_<NAME>", url);
  ASSERT_EQ(frame->loads.size(), 1u);
  EXPECT_EQ(frame->loads[0].first,
            "<html><body bgcolor=\"white\"><h2>Failed to load URL "
            "orvanti://launcher/a&lt;b&gt;&amp;&quot;c&#39;.html with error "
            "ERR_&lt;NAME&gt; (-105).</h2></body></html>");
  // The address itself is passed on unescaped; only its copy inside the HTML text is escaped.
  EXPECT_EQ(frame->loads[0].second, url) << "shown under the failed address";
}

// With no window left, a start under way keeps the process: the launcher
// hides. When the start fails, the decision is made again and it quits;
// after that a further decision changes nothing.
TEST_F(ClientHandlerTest, LastWindowGoneHidesWhileAStartIsUnderWay) {
  // The start stays under way until the test fulfils the promise below, so the first decision
  // meets a pending start.
  auto starter = std::make_shared<game_test::FakeStarter>();
  std::shared_ptr<GameController> controller = handler->GetGameController();
  const int token = controller->AddStarterForTesting(starter);
  controller->StartGameInstance(token);

  cef_test::ScopedLogCapture log;
  // No window was created, so browserList is empty and the decision rests on IsGameUnderWay.
  handler->CheckApplicationClose();
  EXPECT_EQ(log.messages(), std::vector<std::string>{"Hiding launcher!"});
  EXPECT_EQ(foundation::Application::sharedApplication().activationPolicy(),
            foundation::ActivationPolicy::kProhibited);

  starter->promise.set_value(GameStarter::StartResult());
  // The new decision is made on the UI thread, so its loop runs until the line appears or five
  // seconds pass.
  EXPECT_TRUE(
      cef_test::RunUIUntil([&]() { return log.Contains("Shutting down!"); },
                           std::chrono::seconds(5)));
  // The quitting flag ends this call early. Without it the handler's own reference would be
  // released a second time.
  handler->CheckApplicationClose();
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"Hiding launcher!", "Shutting down!"}));

  // A quit request without windows does nothing; it moves to UI first.
  std::thread([this]() { handler->CloseAllBrowsers(); }).join();
  // Lets the task that CloseAllBrowsers posted from the other thread run before the test ends.
  EXPECT_TRUE(cef_test::FlushThread(TID_UI));
}

}  // namespace
