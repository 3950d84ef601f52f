// What other origins get from the object (nothing), also when they frame a
// launcher page, which navigations the renderer lets happen, and the browser
// identifier across a navigation to another origin and back.

#include "bridge_client.h"
#include "content_server.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_navigation.h"

namespace bridge_test {
namespace {

std::string Unquoted(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  return value && value->GetType() == VTYPE_STRING
             ? value->GetString().ToString()
             : json;
}

TEST_F(BridgeTest, AFrameOfAnotherOriginGetsNothingAndSendsNothing) {
  CefRefPtr<CefBrowser> browser =
      Open(std::string(kLauncherPages) + "foreign_frame.html");
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return Run(browser, "calls.length") == "1"; }, kTimeoutMs));
  // The object is there, but every call is refused quietly: no value, no
  // exception, no request.
  EXPECT_EQ(
      "[[\"probe\",\"orvanti://elsewhere\",\"\\\"object\\\"|undefined|"
      "undefined|undefined|undefined|undefined|undefined\"]]",
      Unquoted(Run(browser, "recorded()")));
  // The frame's calls came before this one, in the same process.
  Run(browser, "ZOZevazuze.stopSearch()");
  ASSERT_TRUE(client_->WaitForMessages(1));
  EXPECT_EQ("stop_search", client_->MessageNames());
  EXPECT_EQ(std::string(kLauncherPages) + "foreign_frame.html",
            client_->messages()[0].source_url);
}

// A launcher document framed by a page of another origin, at the top or
// between two launcher frames, runs none of its scripts (its frame ends as
// an empty document) and so gets nothing either; the bridge would refuse
// its calls all the same.
TEST_F(BridgeTest, ALauncherPageFramedByAnotherOriginGetsNothing) {
  const std::string pages[] = {
      std::string(kOtherPages) + "framing.html",
      std::string(kLauncherPages) + "nested_framing.html",
  };
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    CefRefPtr<CefBrowser> browser = Open(page);
    // Complete once its frames are: the probe, had it run, posted before.
    WaitForScript(browser, "document.readyState", "\"complete\"");
    EXPECT_EQ("0", Run(browser, "calls.length"));
    // Nothing was sent: the first message of the browser's next launcher
    // page is the first to arrive.
    browser->GetMainFrame()->LoadURL(std::string(kLauncherPages) +
                                     "bridge.html");
    ASSERT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs));
    const size_t before = client_->messages().size();
    Run(browser, "ZOZevazuze.stopSearch()");
    ASSERT_TRUE(client_->WaitForMessages(before + 1));
    EXPECT_EQ("stop_search", client_->messages()[before].name);
    EXPECT_EQ(before + 1, client_->messages().size());
  }
}

TEST_F(BridgeTest, APageOfAnotherOriginReachedFromALauncherWindow) {
  Open(std::string(kLauncherPages) + "bridge.html");
  browser_->GetMainFrame()->LoadURL(std::string(kOtherPages) + "probe.html");
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  EXPECT_EQ(
      "\"\\\"object\\\"|undefined|undefined|undefined|undefined|"
      "undefined|undefined\"",
      Run("results.join('|')"));
  EXPECT_EQ("undefined", Run("ZOZevazuze.getSystemInfo(function() {})"));
  // Back at a launcher page, its request is the first to arrive.
  browser_->GetMainFrame()->LoadURL(std::string(kLauncherPages) +
                                    "bridge.html");
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  Run("ZOZevazuze.stopSearch()");
  ASSERT_TRUE(client_->WaitForMessages(1));
  EXPECT_EQ("stop_search", client_->MessageNames());
}

TEST_F(BridgeTest, BackAndForwardAreCancelledOtherNavigationsProceed) {
  Open(std::string(kLauncherPages) + "links.html");
  auto decisions = [&]() {
    std::string text;
    for (const auto& d : cef_test::NavigationDecisions(browser_)) {
      const std::string url = d.url.substr(d.url.find_last_of('/') + 1);
      text += url + " " + std::to_string(d.navigation_type) +
              (d.cancelled ? " cancelled" : "") + "; ";
    }
    return text;
  };
  auto wait_for = [&](size_t count) {
    EXPECT_TRUE(cef_test::WaitUntil(
        [&]() {
          return cef_test::NavigationDecisions(browser_).size() >= count;
        },
        kTimeoutMs));
  };
  // A link click.
  Run("document.getElementById('link').click()");
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  EXPECT_EQ("\"second\"", Run("document.title"));
  // Back is cancelled: the page stays.
  ASSERT_TRUE(cef_test::GoBack(browser_));
  wait_for(2);
  EXPECT_EQ("\"second\"", Run("document.title"));
  // Other kinds go ahead: a script's navigation, a form, a reload.
  Run("location.href = 'links.html'");
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  Run("document.getElementById('form').submit()");
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  EXPECT_EQ("\"second\"", Run("document.title"));
  browser_->Reload();
  ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  wait_for(5);
  EXPECT_EQ(
      "second.html 0; links.html 2 cancelled; links.html 5; "
      "second.html?q=1 1; second.html?q=1 3; ",
      decisions());
}

TEST_F(BridgeTest, TheBrowserIdentifierStaysAcrossANavigationToAnotherOrigin) {
  tessaline_test::ContentServer server;
  server.AddFile("/page.html", "<title>web</title>", "text/html");
  ASSERT_TRUE(server.Start());
  Open(std::string(kLauncherPages) + "bridge.html");
  Run("ZOZevazuze.getSystemInfo(function() {})");
  ASSERT_TRUE(client_->WaitForMessages(1));
  EXPECT_EQ("[0]", client_->messages()[0].arguments);
  // Another origin, and back.
  const std::string urls[] = {server.Url("/page.html"),
                              std::string(kLauncherPages) + "bridge.html"};
  for (const std::string& url : urls) {
    Run("location.href = '" + url + "'");
    ASSERT_TRUE(cef_test::WaitForLoadFinished(browser_, kTimeoutMs));
  }
  Run("ZOZevazuze.getSystemInfo(function() {});"
      "ZOZevazuze.openFileDialog({onSuccess: record('dialog')})");
  ASSERT_TRUE(client_->WaitForMessages(3));
  EXPECT_EQ(browser_->GetIdentifier(), client_->messages()[1].browser_id);
  // The dialog's reply finds its entry by the renderer's page id.
  Send("open_file_dialog_callback", "[0, false, [\"/x\"]]");
  WaitForScript(browser_, "recorded()",
                "\"[[\\\"dialog\\\",[\\\"/x\\\"],0]]\"");
}

}  // namespace
}  // namespace bridge_test
