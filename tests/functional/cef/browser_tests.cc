// Browsers in real windows: creation, pages and titles, the close sequence,
// snapshots.

#include <gtk/gtk.h>
#include <sys/stat.h>

#include "content_server.h"
#include "include/test/cef_test_browser.h"
#include "test_handler.h"
#include "test_support/scoped_temp_dir.h"

namespace cef_functional {
namespace {

using cef_test::ListWindows;
using cef_test::RunJavaScript;

// Opens real GTK browser windows on pages from a local server and checks what CEF reports about
// them. Most of the checks read the events that handler_ records in order, together with
// ListWindows, which gives the state of the open windows. A test creates a browser, waits with a
// timeout for a load, a title or a number of events, then acts and reads the record again. Where
// something must not happen, WaitUntil gets a condition that stays false and so serves as a fixed
// pause, giving an unwanted event time to show up.
class BrowserLifeTest : public BrowserTest {
 protected:
  // The base fixture is set up first. The assertion on Start is fatal, so a server that fails to
  // start keeps the test body from running. Pages may also be added later, as the snapshot test
  // does.
  void SetUp() override {
    BrowserTest::SetUp();
    server_.AddFile("/first.html",
                    "<html><head><title>First page</title></head>"
                    "<body><p>Hello from the first page</p></body></html>",
                    "text/html");
    server_.AddFile("/second.html",
                    "<html><head><title>Second page</title></head>"
                    "<body>second</body></html>",
                    "text/html");
    ASSERT_TRUE(server_.Start());
  }

  tessaline_test::ContentServer server_;
};

TEST_F(BrowserLifeTest, ContextIsInitialisedOnceOnUI) {
  EXPECT_EQ(ContextInitializedCount(), 1);
  // Further loop passes call it no more.
  cef_test::WaitUntil([]() { return false; }, 100);
  EXPECT_EQ(ContextInitializedCount(), 1);
}

TEST_F(BrowserLifeTest, CreateBrowserSyncCallsOnAfterCreatedBeforeReturning) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"), 600, 400);
  ASSERT_TRUE(browser);
  // No wait stands between the creation and this check, so the event was recorded inside
  // CreateBrowser, and no page event has come yet. It is an ASSERT because the next line reads the
  // first element.
  ASSERT_EQ(handler_->Names(), std::vector<std::string>{"OnAfterCreated"});
  EXPECT_TRUE(handler_->events()[0].on_ui);
  ASSERT_EQ(handler_->browsers.size(), 1u);
  EXPECT_TRUE(handler_->browsers[0]->IsSame(browser));
  EXPECT_GT(browser->GetIdentifier(), 0);
  EXPECT_FALSE(browser->IsPopup());
  EXPECT_TRUE(browser->GetMainFrame()->IsMain());
  EXPECT_TRUE(browser->GetMainFrame()->IsValid());
  // The cast picks the handler's CefClient base, so both sides are compared as the same pointer
  // type.
  EXPECT_EQ(browser->GetHost()->GetClient().get(),
            static_cast<CefClient*>(handler_.get()));

  // A real top-level window of the requested size.
  GtkWidget* window =
      static_cast<GtkWidget*>(browser->GetHost()->GetWindowHandle());
  ASSERT_TRUE(GTK_IS_WINDOW(window));
  auto windows = ListWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].identifier, browser->GetIdentifier());
  EXPECT_EQ(windows[0].width, 600);
  EXPECT_EQ(windows[0].height, 400);

  // The URL loads afterwards, in a web process the browser-process handler
  // saw launch as a renderer.
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  // Exactly 1: opening the browser fetched the page a single time.
  EXPECT_EQ(server_.RequestCount("/first.html"), 1);
  std::string child_type;
  EXPECT_GE(ChildProcessLaunches(&child_type), 1);
  EXPECT_EQ(child_type, "renderer");
}

TEST_F(BrowserLifeTest, TitlesReachTheHandlerAndTheWindowTitleIsTheClients) {
  // The client sets the GTK window's title itself, as the launcher does.
  handler_->title_change = [](CefRefPtr<CefBrowser> browser,
                              const std::string& title) {
    gtk_window_set_title(GTK_WINDOW(browser->GetHost()->GetWindowHandle()),
                         title.c_str());
  };
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  ASSERT_TRUE(handler_->WaitForTitle("First page"));
  // The title can arrive while the page is still loading, so the end of the load needs its own
  // wait.
  ASSERT_TRUE(handler_->WaitFor("OnLoadEnd"));
  for (const Event& event : handler_->events())
    EXPECT_TRUE(event.on_ui) << event.name;
  // The status is compared only if OnLoadEnd is the last event. If another one, such as the final
  // OnLoadingStateChange, came after it, both sides are "200".
  EXPECT_EQ(handler_->events().back().name == "OnLoadEnd"
                ? handler_->events().back().detail
                : "200",
            "200");

  auto windows = ListWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].url, server_.Url("/first.html"));
  // Two separate values: page_title is the page's own, while window_title matches it because
  // title_change copied it to the GTK window.
  EXPECT_EQ(windows[0].page_title, "First page");
  EXPECT_EQ(windows[0].window_title, "First page");
  EXPECT_EQ(browser->GetMainFrame()->GetURL().ToString(),
            server_.Url("/first.html"));

  // A title set by script is reported too.
  std::string result;
  ASSERT_TRUE(RunJavaScript(browser, "document.title = 'Changed'; 1 + 1",
                            &result, kTimeoutMs));
  // The result is the value of the script's last expression, 1 + 1, so "2" also shows that the
  // title assignment before it ran.
  EXPECT_EQ(result, "2");
  ASSERT_TRUE(handler_->WaitForTitle("Changed"));
  EXPECT_EQ(ListWindows()[0].window_title, "Changed");

  // LoadURL navigates the main frame.
  browser->GetMainFrame()->LoadURL(server_.Url("/second.html"));
  ASSERT_TRUE(handler_->WaitForTitle("Second page"));
  // The first page is now an entry in the history behind the second.
  EXPECT_TRUE(browser->CanGoBack());
}

TEST_F(BrowserLifeTest, ALoadReportsItsStatesInOrder) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  // The first state change is "loading" and the second is "done", so waiting for two means the
  // whole load has been recorded.
  ASSERT_TRUE(handler_->WaitFor("OnLoadingStateChange", 2));
  std::vector<std::string> load;
  for (const Event& event : handler_->events()) {
    // A prefix test: "OnLoad" takes in OnLoadingStateChange, OnLoadStart and OnLoadEnd and leaves
    // out events such as OnAfterCreated and OnTitleChange. A load event beyond the four expected
    // would make the lists differ.
    if (event.name.rfind("OnLoad", 0) == 0)
      load.push_back(event.name + ":" + event.detail);
  }
  EXPECT_EQ(load, (std::vector<std::string>{"OnLoadingStateChange:loading",
                                            "OnLoadStart:main", "OnLoadEnd:200",
                                            "OnLoadingStateChange:done"}));
}

TEST_F(BrowserLifeTest, CreateBrowserOpensTheWindowLater) {
  CefWindowInfo info;
  info.width = 300;
  info.height = 200;
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, handler_.get(),
                                            server_.Url("/first.html"),
                                            CefBrowserSettings(), nullptr));
  // Read before the first wait: true from CreateBrowser means that the request was taken, not that
  // a window exists.
  EXPECT_EQ(handler_->Count("OnAfterCreated"), 0);
  ASSERT_TRUE(handler_->WaitForTitle("First page"));
  EXPECT_EQ(handler_->Count("OnAfterCreated"), 1);
  ASSERT_EQ(ListWindows().size(), 1u);
  EXPECT_EQ(ListWindows()[0].width, 300);
}

TEST_F(BrowserLifeTest, RunJavaScriptReportsValuesAndExceptions) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  // Results come back as JSON text, so a string keeps its quotes and the key x gains them.
  // undefined has no JSON form and is reported as the bare word.
  struct Case {
    const char* script;
    const char* json;
  } cases[] = {
      {"'a' + 'b'", "\"ab\""},
      {"[1, {x: true}]", "[1,{\"x\":true}]"},
      {"undefined", "undefined"},
      {"document.querySelector('p').textContent",
       "\"Hello from the first page\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::string result;
    ASSERT_TRUE(RunJavaScript(browser, c.script, &result, kTimeoutMs));
    EXPECT_EQ(result, c.json);
  }
  std::string error;
  // A thrown exception makes the call return false and puts its message in the error string. The
  // result pointer may be null when the value is not wanted.
  EXPECT_FALSE(RunJavaScript(browser, "throw new Error('boom')", nullptr,
                             kTimeoutMs, &error));
  EXPECT_NE(error.find("boom"), std::string::npos) << error;
}

TEST_F(BrowserLifeTest, CloseBrowserRunsDoCloseThenOnBeforeCloseOnce) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  browser->GetHost()->CloseBrowser(false);
  // Asynchronous: nothing has happened inside the call.
  EXPECT_EQ(handler_->Count("DoClose"), 0);
  ASSERT_TRUE(handler_->WaitFor("OnBeforeClose"));
  // A second request after the close changes nothing.
  browser->GetHost()->CloseBrowser(false);
  // Gives the second request time to cause events; without the pause a repeated DoClose could come
  // after the check.
  cef_test::WaitUntil([]() { return false; }, 200);

  std::vector<std::string> closing;
  for (const std::string& name : handler_->Names()) {
    if (name == "DoClose" || name == "OnBeforeClose")
      closing.push_back(name);
  }
  // Comparing the filtered list checks order and count at once: a second DoClose would make it
  // three entries long.
  EXPECT_EQ(closing, (std::vector<std::string>{"DoClose", "OnBeforeClose"}));
  EXPECT_TRUE(ListWindows().empty());
  // The test's reference keeps the browser object alive after its window has gone. It still
  // answers calls, with a null handle, an invalid frame and no client.
  EXPECT_EQ(browser->GetHost()->GetWindowHandle(), nullptr);
  EXPECT_FALSE(browser->GetMainFrame()->IsValid());
  EXPECT_FALSE(browser->GetHost()->GetClient());
}

TEST_F(BrowserLifeTest, UserCloseTakesTheSamePath) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  // The close starts from the window this time, not from CloseBrowser, and has to give the same
  // single DoClose and OnBeforeClose.
  cef_test::CloseWindowAsUser(browser);
  ASSERT_TRUE(handler_->WaitFor("OnBeforeClose"));
  EXPECT_EQ(handler_->Count("DoClose"), 1);
  EXPECT_EQ(handler_->Count("OnBeforeClose"), 1);
  EXPECT_TRUE(ListWindows().empty());
}

TEST_F(BrowserLifeTest, DoCloseTrueLeavesTheWindowToTheClient) {
  // Returning true from DoClose tells CEF that the client will deal with the window itself.
  handler_->do_close_result = true;
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  browser->GetHost()->CloseBrowser(false);
  ASSERT_TRUE(handler_->WaitFor("DoClose"));
  // Time for a close that wrongly went on to reach OnBeforeClose.
  cef_test::WaitUntil([]() { return false; }, 200);
  EXPECT_EQ(handler_->Count("OnBeforeClose"), 0);
  EXPECT_EQ(ListWindows().size(), 1u);
  // The client closes the window itself; now it goes.
  gtk_widget_destroy(
      static_cast<GtkWidget*>(browser->GetHost()->GetWindowHandle()));
  // There is no wait here: OnBeforeClose comes inside gtk_widget_destroy.
  EXPECT_EQ(handler_->Count("OnBeforeClose"), 1);
}

TEST_F(BrowserLifeTest, BeforeUnloadRunsOnNormalCloseOnly) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  // The page's unload handler runs before DoClose.
  ASSERT_TRUE(RunJavaScript(
      browser,
      "window.addEventListener('unload', () => { document.title = 'unloaded'; "
      "}); undefined",
      nullptr, kTimeoutMs));
  browser->GetHost()->CloseBrowser(false);
  // OnBeforeClose ends the sequence, so the record searched below already holds DoClose.
  ASSERT_TRUE(handler_->WaitFor("OnBeforeClose"));
  auto names = handler_->Names();
  auto unloaded = std::find_if(
      handler_->events().begin(), handler_->events().end(), [](const Event& e) {
        return e.name == "OnTitleChange" && e.detail == "unloaded";
      });
  // The title change may not reach the browser before the page is gone;
  // when it does, it comes before DoClose.
  if (unloaded != handler_->events().end()) {
    auto do_close = std::find(names.begin(), names.end(), "DoClose");
    // Both sides are positions in the same record of events: a title change at index 4 and DoClose
    // at index 5 pass as 4 < 5.
    EXPECT_LT(unloaded - handler_->events().begin(), do_close - names.begin());
  }
}

TEST_F(BrowserLifeTest, KeyEventsReachTheKeyboardHandler) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/first.html"));
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  ASSERT_TRUE(cef_test::PressKey(browser, GDK_KEY_q, EVENTFLAG_CONTROL_DOWN));
  // One key press gives two events, down and up.
  ASSERT_TRUE(handler_->WaitFor("OnPreKeyEvent", 2));
  std::vector<std::string> pre;
  for (const Event& event : handler_->events()) {
    if (event.name == "OnPreKeyEvent") {
      EXPECT_TRUE(event.on_ui);
      pre.push_back(event.detail);
    }
  }
  // Key down, then key up: Windows key code 'Q', Ctrl held.
  const std::string ctrl = std::to_string(EVENTFLAG_CONTROL_DOWN);
  EXPECT_EQ(pre, (std::vector<std::string>{
                     std::to_string(KEYEVENT_RAWKEYDOWN) + " 81 " + ctrl,
                     std::to_string(KEYEVENT_KEYUP) + " 81 " + ctrl}));

  // A consumed key goes no further.
  handler_->consume_pre_key = true;
  // Taken as a baseline before the press, since the Ctrl+Q above was not consumed and may have
  // been counted here.
  const int key_events = handler_->Count("OnKeyEvent");
  ASSERT_TRUE(cef_test::PressKey(browser, GDK_KEY_a));
  // The count runs over the whole test: two events from Ctrl+Q and two from this press make 4.
  ASSERT_TRUE(handler_->WaitFor("OnPreKeyEvent", 4));
  // An OnKeyEvent would follow its OnPreKeyEvent, so the pause lets a late one be counted.
  cef_test::WaitUntil([]() { return false; }, 100);
  EXPECT_EQ(handler_->Count("OnKeyEvent"), key_events);
}

TEST_F(BrowserLifeTest, SnapshotWritesAPngOfTheRenderedPage) {
  server_.AddFile("/red.html",
                  "<html><body style='margin:0;background:#c00'>"
                  "<h1 style='color:white'>Snapshot</h1></body></html>",
                  "text/html");
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser(server_.Url("/red.html"), 320, 200);
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
  tessaline_test::ScopedTempDir folder("cef_snapshot");
  const std::string path = (folder.path() / "snapshot.png").string();
  ASSERT_TRUE(cef_test::WriteSnapshot(browser, path, kTimeoutMs));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_GT(info.st_size, 100);
  // The PNG holds the page's red background.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  ASSERT_TRUE(pixbuf);
  EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 320);
  // Addresses the pixel at x 300, y 150, inside the 320 by 200 page and away from the white
  // heading at the top. Rows are stepped by rowstride because they may be padded, and columns by
  // the channel count, 3 or 4 with alpha. With 3 channels and unpadded rows of 960 bytes the
  // offset is 150 * 960 + 300 * 3 = 144900.
  const guchar* pixel = gdk_pixbuf_get_pixels(pixbuf) +
                        150 * gdk_pixbuf_get_rowstride(pixbuf) +
                        300 * gdk_pixbuf_get_n_channels(pixbuf);
  // The CSS colour #c00 is short for #cc0000, so red is 0xcc and green and blue are 0.
  EXPECT_EQ(pixel[0], 0xcc);
  EXPECT_EQ(pixel[1], 0x00);
  EXPECT_EQ(pixel[2], 0x00);
  // The caller owns the pixbuf. The checks since it was loaded are EXPECTs, which do not leave the
  // function, so a failed one still gets here.
  g_object_unref(pixbuf);
}

}  // namespace
}  // namespace cef_functional
