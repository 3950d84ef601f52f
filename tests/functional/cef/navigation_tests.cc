// Loads that fail, error pages, popups, navigation decisions, history and
// context menus.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "content_server.h"
#include "include/cef_task.h"
#include "include/test/cef_test_browser.h"
#include "test_handler.h"

namespace cef_functional {
namespace {

using cef_test::ListWindows;
using cef_test::RunJavaScript;

// A loopback port that refuses connections: bound, never listened on.
class RefusedPort {
 public:
  // Binds to port 0 of the loopback address, which makes the system pick a free port, then asks
  // the socket which one it got. Since listen is never called, a connection attempt to that port
  // is refused at once instead of timing out.
  RefusedPort() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)),
              0);
    // In and out value: it goes in as the buffer's size and comes back as the size of the address
    // written.
    socklen_t length = sizeof(address);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    // The port is stored in network byte order. Port 8080, for example, is held as the bytes 1F 90
    // and has to be converted before it is printed into a URL.
    port_ = ntohs(address.sin_port);
  }
  // The socket stays bound until here, which keeps the port from being given to a server that
  // would answer. The object must therefore outlive the load that is meant to fail.
  ~RefusedPort() { close(fd_); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Flattens the recorded events into one line, such as "OnBeforeBrowse(<url>) ", for the message of
// a failed check.
std::string Dump(const TestHandler& handler) {
  std::string out;
  for (const Event& event : handler.events())
    out += event.name + "(" + event.detail + ") ";
  return out;
}

class NavigationTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    server_.AddFile("/a.html",
                    "<html><head><title>A</title></head><body>"
                    "<a id='link' href='/b.html'>to b</a>"
                    "<input id='field'></body></html>",
                    "text/html");
    server_.AddFile("/b.html",
                    "<html><head><title>B</title></head><body>b</body></html>",
                    "text/html");
    server_.AddFile("/popup.html",
                    "<html><head><title>Popup</title></head></html>",
                    "text/html");
    ASSERT_TRUE(server_.Start());
  }

  // A browser showing /a.html, loaded.
  CefRefPtr<CefBrowser> OpenA() {
    CefRefPtr<CefBrowser> browser =
        handler_->CreateBrowser(server_.Url("/a.html"));
    // A non-fatal check, because a fatal one cannot be used in a function that returns a value.
    // Callers get the browser even if the title never came.
    EXPECT_TRUE(handler_->WaitForTitle("A"));
    return browser;
  }

  std::string Eval(CefRefPtr<CefBrowser> browser, const std::string& script) {
    std::string result;
    EXPECT_TRUE(RunJavaScript(browser, script, &result, kTimeoutMs)) << script;
    return result;
  }

  // Belongs to the fixture, which is built anew for each test, so request counts start at zero
  // every time.
  tessaline_test::ContentServer server_;
};

TEST_F(NavigationTest,
       RefusedConnectionReportsTheErrorAndLoadStringShowsAPage) {
  RefusedPort refused;
  const std::string failed_url = refused.Url("/missing.html");
  // Set before the browser is created, because creating it already starts the load that fails.
  handler_->load_error = [](CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                            int code, const std::string& text,
                            const std::string& url) {
    frame->LoadString("<html><head><title>Error page</title></head><body>" +
                          text + " (" + std::to_string(code) +
                          ")</body></html>",
                      url);
  };
  CefRefPtr<CefBrowser> browser = handler_->CreateBrowser(failed_url);
  ASSERT_TRUE(handler_->WaitFor("OnLoadError"));
  const Event* error = nullptr;
  for (const Event& event : handler_->events()) {
    if (event.name == "OnLoadError")
      error = &event;
  }
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->on_ui);
  // The detail is the code, the error name and the URL, joined by spaces. The handler above writes
  // the same name and code into its page in the other order, which gives "ERR_CONNECTION_REFUSED
  // (-102)" below.
  EXPECT_EQ(error->detail, "-102 ERR_CONNECTION_REFUSED " + failed_url);

  // The handler's page is shown under the failed URL.
  ASSERT_TRUE(handler_->WaitForTitle("Error page")) << Dump(*handler_);
  EXPECT_EQ(Eval(browser, "document.body.textContent"),
            "\"ERR_CONNECTION_REFUSED (-102)\"");
  EXPECT_EQ(Eval(browser, "location.href"), "\"" + failed_url + "\"");
  auto windows = ListWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].url, failed_url);
  // Showing the error page under the failed URL must not request that URL again, which would fail
  // and add a second error.
  EXPECT_EQ(handler_->Count("OnLoadError"), 1);
}

TEST_F(NavigationTest, LoadStringReplacesALoadedDocument) {
  CefRefPtr<CefBrowser> browser = OpenA();
  // The document is replaced under the URL it already has, so the new title and body show that the
  // string was used and not the server's copy of /a.html.
  browser->GetMainFrame()->LoadString(
      "<html><head><title>Replaced</title></head><body>new</body></html>",
      server_.Url("/a.html"));
  ASSERT_TRUE(handler_->WaitForTitle("Replaced"));
  EXPECT_EQ(Eval(browser, "document.body.textContent"), "\"new\"");
  EXPECT_EQ(Eval(browser, "location.href"),
            "\"" + server_.Url("/a.html") + "\"");
}

TEST_F(NavigationTest, StoppedLoadIsErrAborted) {
  server_.AddFile("/slow.html", "<html><title>slow</title></html>",
                  "text/html");
  // Set before the browser asks for the page, so the load hangs without an answer and is still in
  // progress when it is stopped.
  server_.SetStallBeforeHeaders("/slow.html",
                                tessaline_test::ContentServer::kForever);
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/slow.html"));
  // A request seen by the server proves that the load has begun, so StopLoad has something to
  // abort.
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return server_.RequestCount("/slow.html") > 0; }, kTimeoutMs));
  browser->StopLoad();
  ASSERT_TRUE(handler_->WaitFor("OnLoadError"));
  for (const Event& event : handler_->events()) {
    if (event.name == "OnLoadError") {
      // The compared prefix is 15 characters: 2 for the code, a space, 11 for the name and another
      // space. The URL after it is left out of the comparison.
      EXPECT_EQ(event.detail.substr(0, 15), "-3 ERR_ABORTED ");
    }
  }
  // Lets go of the request that was stalled without limit, before the fixture and its server are
  // destroyed.
  server_.ReleaseAll();
}

TEST_F(NavigationTest, OnBeforeBrowseRunsOnUIAndTrueCancels) {
  CefRefPtr<CefBrowser> browser = OpenA();
  ASSERT_EQ(handler_->Count("OnBeforeBrowse"), 1);
  // Index 1 also pins the order: the question about the navigation is the second event recorded
  // for a new browser.
  EXPECT_EQ(handler_->events()[1].name, "OnBeforeBrowse");
  EXPECT_EQ(handler_->events()[1].detail, server_.Url("/a.html"));
  EXPECT_TRUE(handler_->events()[1].on_ui);

  // Cancels only the link's target; any other URL would still be let through.
  handler_->before_browse = [&](const std::string& url) {
    return url == server_.Url("/b.html");
  };
  Eval(browser, "document.getElementById('link').click(); 0");
  // Counts from the start of the test: the first call came from opening /a.html, the second comes
  // from the click.
  ASSERT_TRUE(handler_->WaitFor("OnBeforeBrowse", 2));
  // Waits the full 300 ms, so that a navigation that was not cancelled has time to reach the
  // server before its count is checked.
  cef_test::WaitUntil([]() { return false; }, 300);
  EXPECT_EQ(server_.RequestCount("/b.html"), 0);
  EXPECT_EQ(Eval(browser, "document.title"), "\"A\"");

  // false lets it go ahead.
  handler_->before_browse = nullptr;
  Eval(browser, "document.getElementById('link').click(); 0");
  ASSERT_TRUE(handler_->WaitForTitle("B"));
  // Still one request after two clicks, since the cancelled click never reached the server.
  EXPECT_EQ(server_.RequestCount("/b.html"), 1);
}

TEST_F(NavigationTest, HistoryGoesBackAndForward) {
  CefRefPtr<CefBrowser> browser = OpenA();
  // The view has loaded a single page, so there is no earlier entry and the call reports false.
  EXPECT_FALSE(cef_test::GoBack(browser));
  browser->GetMainFrame()->LoadURL(server_.Url("/b.html"));
  ASSERT_TRUE(handler_->WaitForTitle("B"));
  EXPECT_TRUE(browser->CanGoBack());
  EXPECT_FALSE(browser->CanGoForward());
  ASSERT_TRUE(cef_test::GoBack(browser));
  // Going back finishes later, so the window's current title is polled. Index 0 is enough because
  // this test has only one browser.
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return ListWindows()[0].page_title == "A"; }, kTimeoutMs));
  EXPECT_TRUE(browser->CanGoForward());
  ASSERT_TRUE(cef_test::GoForward(browser));
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return ListWindows()[0].page_title == "B"; }, kTimeoutMs));
  // The browser's own methods do the same.
  browser->GoBack();
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return ListWindows()[0].page_title == "A"; }, kTimeoutMs));
}

// No before_popup hook is set here, and the handler then cancels. Both ways of opening a popup
// have to ask the handler, and neither may create a window or fetch the page.
TEST_F(NavigationTest, PopupsAskOnBeforePopupOnIOAndTrueCancels) {
  CefRefPtr<CefBrowser> browser = OpenA();
  const struct {
    const char* name;
    cef_test::PopupTrigger trigger;
  } triggers[] = {{"window.open", cef_test::PopupTrigger::kWindowOpen},
                  {"target=_blank", cef_test::PopupTrigger::kBlankTargetLink}};
  int asked = 0;
  for (const auto& t : triggers) {
    SCOPED_TRACE(t.name);
    cef_test::TriggerPopup(browser, server_.Url("/popup.html"), t.trigger);
    // The count runs on across the loop, so the first trigger waits for one event and the second
    // for two.
    ASSERT_TRUE(handler_->WaitFor("OnBeforePopup", ++asked));
    const Event& event = handler_->events().back();
    EXPECT_EQ(event.name, "OnBeforePopup");
    EXPECT_EQ(event.detail, server_.Url("/popup.html"));
    EXPECT_TRUE(event.on_io);
  }
  cef_test::WaitUntil([]() { return false; }, 300);
  EXPECT_EQ(ListWindows().size(), 1u);
  EXPECT_EQ(server_.RequestCount("/popup.html"), 0);
}

TEST_F(NavigationTest, AllowedPopupBecomesABrowserOfItsOwn) {
  CefRefPtr<CefBrowser> browser = OpenA();
  // Returning false lets the popup go ahead, unlike the handler's behaviour without a hook.
  handler_->before_popup = [](const std::string&) { return false; };
  cef_test::TriggerPopup(browser, server_.Url("/popup.html"),
                         cef_test::PopupTrigger::kWindowOpen);
  // The opening page's browser was the first one created, so the popup is the second and sits at
  // index 1 of the list.
  ASSERT_TRUE(handler_->WaitFor("OnAfterCreated", 2));
  ASSERT_TRUE(handler_->WaitForTitle("Popup"));
  ASSERT_EQ(handler_->browsers.size(), 2u);
  CefRefPtr<CefBrowser> popup = handler_->browsers[1];
  EXPECT_TRUE(popup->IsPopup());
  EXPECT_FALSE(popup->IsSame(browser));
  EXPECT_NE(popup->GetIdentifier(), browser->GetIdentifier());
  // The size the handler chose in OnBeforePopup.
  auto windows = ListWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[1].width, 320);
  EXPECT_EQ(windows[1].height, 240);
}

TEST_F(NavigationTest, CtrlClickAsksOnOpenURLFromTab) {
  CefRefPtr<CefBrowser> browser = OpenA();
  // Computes the centre of the link in page coordinates. With left 8, width 20, top 10 and height
  // 18 the script gives [18,19], which is the text that sscanf takes apart below.
  const std::string rect =
      Eval(browser,
           "(function(){var r=document.getElementById('link')"
           ".getBoundingClientRect();return [Math.round(r.left+r.width/2),"
           "Math.round(r.top+r.height/2)];})()");
  int x = 0, y = 0;
  // Both numbers must be read; otherwise the click would go to 0,0 and miss the link.
  ASSERT_EQ(sscanf(rect.c_str(), "[%d,%d]", &x, &y), 2) << rect;
  ASSERT_TRUE(cef_test::ClickAt(browser, x, y, 1, EVENTFLAG_CONTROL_DOWN));
  ASSERT_TRUE(handler_->WaitFor("OnOpenURLFromTab")) << Dump(*handler_);
  EXPECT_EQ(handler_->events().back().detail, server_.Url("/b.html"));
  EXPECT_TRUE(handler_->events().back().on_ui);
  cef_test::WaitUntil([]() { return false; }, 300);
  // Cancelled: neither a navigation nor a popup.
  EXPECT_EQ(server_.RequestCount("/b.html"), 0);
  EXPECT_EQ(handler_->Count("OnBeforePopup"), 0);
  EXPECT_EQ(ListWindows().size(), 1u);
}

TEST_F(NavigationTest, ContextMenuFlagsAndClear) {
  CefRefPtr<CefBrowser> browser = OpenA();
  // Like the launcher: no menu unless on a selection or in an editable field.
  handler_->context_menu = [](CefRefPtr<CefContextMenuParams> params,
                              CefRefPtr<CefMenuModel> model) {
    // The menu is emptied only if neither flag is set. A page with a link matches neither and ends
    // with 0 items, while a page with a selection keeps its item.
    if ((params->GetTypeFlags() &
         (CM_TYPEFLAG_SELECTION | CM_TYPEFLAG_EDITABLE)) == 0) {
      EXPECT_TRUE(model->Clear());
      EXPECT_EQ(model->GetCount(), 0);
    }
  };
  const struct {
    int flags;
    int items;
  } cases[] = {
      {CM_TYPEFLAG_PAGE, 0},
      {CM_TYPEFLAG_PAGE | CM_TYPEFLAG_LINK, 0},
      {CM_TYPEFLAG_PAGE | CM_TYPEFLAG_SELECTION, 1},
      {CM_TYPEFLAG_PAGE | CM_TYPEFLAG_EDITABLE, 3},
  };
  int calls = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    // The number returned is what is left after the handler has changed the model. The count is
    // checked right after without waiting, so the handler must have run by the time this call
    // returns.
    EXPECT_EQ(cef_test::ShowContextMenu(browser, c.flags), c.items);
    ASSERT_EQ(handler_->Count("OnBeforeContextMenu"), ++calls);
    EXPECT_EQ(handler_->events().back().detail, std::to_string(c.flags));
    EXPECT_TRUE(handler_->events().back().on_ui);
  }
}

}  // namespace
}  // namespace cef_functional

namespace cef_functional {
namespace {

// Takes the path of a real mouse click, where the engine works out the flags itself, instead of
// handing them in as the test above does.
TEST_F(NavigationTest, RightClickReachesOnBeforeContextMenu) {
  CefRefPtr<CefBrowser> browser = OpenA();
  handler_->context_menu = [](CefRefPtr<CefContextMenuParams> /*params*/,
                              CefRefPtr<CefMenuModel> model) {
    // The model arrives already filled even for an empty spot, so a handler that wants no menu has
    // to clear it.
    EXPECT_GT(model->GetCount(), 0);
    model->Clear();
  };
  // An empty spot of the page.
  ASSERT_TRUE(cef_test::ClickAt(browser, 300, 250, 3));
  ASSERT_TRUE(handler_->WaitFor("OnBeforeContextMenu"));
  // The event's detail holds the flags as a decimal number, which is turned back into bits for the
  // two checks below.
  const int flags = std::stoi(handler_->events().back().detail);
  EXPECT_TRUE(flags & CM_TYPEFLAG_PAGE) << flags;
  EXPECT_FALSE(flags & (CM_TYPEFLAG_EDITABLE | CM_TYPEFLAG_SELECTION)) << flags;
}

}  // namespace
}  // namespace cef_functional
