// Cross-origin rules in real views: a page's asynchronous requests to
// another origin succeed only where a rule of the page's own origin names
// the target.

#include <string>

#include "content_server.h"
#include "include/cef_origin_whitelist.h"
#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/test/cef_test_browser.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "test_handler.h"

namespace cef_functional {
namespace {

// Each page probes with probe(url, tag) (fetch) or probeXhr(url, tag), both
// asynchronous; the title then reads "<tag>: <status> <body>" or
// "<tag>: refused".
const char kProbePage[] =
    "<html><head><title>ready</title><script>"
    "function probe(url, tag) {"
    "  fetch(url)"
    "      .then(r => r.text().then(t => {"
    "        document.title = tag + ': ' + r.status + ' ' + t;"
    "      }))"
    "      .catch(() => { document.title = tag + ': refused'; });"
    "}"
    "function probeXhr(url, tag) {"
    "  var request = new XMLHttpRequest();"
    "  request.open('GET', url);"
    "  request.onload = () => {"
    "    document.title = tag + ': ' + request.status + ' ' +"
    "        request.responseText;"
    "  };"
    "  request.onerror = () => { document.title = tag + ': refused'; };"
    "  request.send();"
    "}"
    "</script></head><body>probe</body></html>";

// Probes from its first script, before anything else ran: fetches the URL
// that its query names and shows "early: <status> <body>" or
// "early: refused" in its title.
const char kEarlyPage[] =
    "<html><head><script>"
    "fetch(decodeURIComponent(location.search.substring(1)))"
    "    .then(r => r.text().then(t => {"
    "      document.title = 'early: ' + r.status + ' ' + t;"
    "    }))"
    "    .catch(() => { document.title = 'early: refused'; });"
    "</script></head><body>early</body></html>";

// Serves every host of the scheme: page.html is the probe page, data.txt
// names the host it came from. The answers carry no cross-origin headers of
// their own.
class HostsFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> /*browser*/,
                                       CefRefPtr<CefFrame> /*frame*/,
                                       const CefString& /*scheme_name*/,
                                       CefRefPtr<CefRequest> request) override {
    const std::string url = request->GetURL();
    const std::string prefix = "tstest://";
    const size_t slash = url.find('/', prefix.size());
    if (url.compare(0, prefix.size(), prefix) != 0 || slash == url.npos)
      return nullptr;
    const std::string host = url.substr(prefix.size(), slash - prefix.size());
    // The query only makes URLs that the engine has not seen before.
    const std::string path = url.substr(slash, url.find('?') - slash);
    std::string body;
    std::string mime;
    if (path == "/page.html") {
      body = kProbePage;
      mime = "text/html";
    } else if (path == "/framing.html") {
      // The probe page with a frame of the page its query names.
      body = std::string(kProbePage) + "<iframe src=\"" +
             url.substr(url.find('?') + 1) + "\"></iframe>";
      mime = "text/html";
    } else if (path == "/early.html") {
      body = kEarlyPage;
      mime = "text/html";
    } else if (path == "/data.txt") {
      body = "from-" + host;
      mime = "text/plain";
    } else {
      return nullptr;
    }
    CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForData(
        const_cast<char*>(body.data()), body.size());
    return new CefStreamResourceHandler(mime, stream);
  }

 private:
  IMPLEMENT_REFCOUNTING(HostsFactory);
};

class CrossOriginTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    ASSERT_TRUE(CefClearCrossOriginWhitelist());
    ASSERT_TRUE(
        CefRegisterSchemeHandlerFactory("tstest", "", new HostsFactory()));
  }
  void TearDown() override {
    BrowserTest::TearDown();
    CefClearSchemeHandlerFactories();
    CefClearCrossOriginWhitelist();
  }

  // A loaded probe page at `url`.
  CefRefPtr<CefBrowser> OpenProbe(const std::string& url) {
    const int loads = handler_->Count("OnLoadEnd");
    CefRefPtr<CefBrowser> browser = handler_->CreateBrowser(url);
    EXPECT_TRUE(handler_->WaitFor("OnLoadEnd", loads + 1));
    return browser;
  }

  // What the page's asynchronous request of `url` gave, made by the page's
  // `function`.
  std::string Probe(CefRefPtr<CefBrowser> browser,
                    const std::string& url,
                    const std::string& function = "probe") {
    const std::string tag = "probe" + std::to_string(++probes_);
    std::string ignored;
    if (!cef_test::RunJavaScript(browser,
                                 function + "('" + url + "', '" + tag + "')",
                                 &ignored, kTimeoutMs)) {
      return "no script";
    }
    return Answer(browser, tag);
  }

  // The rest of `browser`'s title once it reads "<tag>: ...".
  std::string Answer(CefRefPtr<CefBrowser> browser, const std::string& tag) {
    std::string title;
    const bool answered = cef_test::WaitUntil(
        [&]() {
          for (const cef_test::WindowState& window : cef_test::ListWindows()) {
            if (window.browser->IsSame(browser) &&
                window.page_title.compare(0, tag.size() + 2, tag + ": ") == 0) {
              title = window.page_title.substr(tag.size() + 2);
              return true;
            }
          }
          return false;
        },
        kTimeoutMs);
    return answered ? title : "no answer";
  }

  // Starts a loopback server that answers data.txt with "from-loopback",
  // lets pages of tstest://first reach it, and returns the data's URL.
  std::string LoopbackTarget() {
    loopback_.AddFile("/data.txt", "from-loopback", "text/plain");
    EXPECT_TRUE(loopback_.Start());
    EXPECT_TRUE(CefAddCrossOriginWhitelistEntry("tstest://first", "http",
                                                "127.0.0.1", false));
    return loopback_.Url("/data.txt");
  }

  int probes_ = 0;
  tessaline_test::ContentServer loopback_;
};

TEST_F(CrossOriginTest, OnlyTheNamedTargetsOfThePagesOriginAreReachable) {
  // The source is written as the launcher writes it, without a path.
  ASSERT_TRUE(CefAddCrossOriginWhitelistEntry("tstest://first", "tstest",
                                              "second", false));
  CefRefPtr<CefBrowser> first = OpenProbe("tstest://first/page.html");
  EXPECT_EQ(Probe(first, "tstest://second/data.txt"), "200 from-second");
  EXPECT_EQ(Probe(first, "tstest://second/data.txt", "probeXhr"),
            "200 from-second");
  // Its own origin needs no rule.
  EXPECT_EQ(Probe(first, "tstest://first/data.txt"), "200 from-first");
  // A host the rule does not name, and a sub-domain it does not allow.
  EXPECT_EQ(Probe(first, "tstest://third/data.txt"), "refused");
  EXPECT_EQ(Probe(first, "tstest://sub.second/data.txt"), "refused");

  // A page of another origin gets nothing from the rule.
  CefRefPtr<CefBrowser> other = OpenProbe("tstest://other/page.html");
  EXPECT_EQ(Probe(other, "tstest://second/data.txt"), "refused");
  EXPECT_EQ(Probe(other, "tstest://second/data.txt", "probeXhr"), "refused");

  // Nor does a page of another origin that the first page's view goes on to.
  const int loads = handler_->Count("OnLoadEnd");
  first->GetMainFrame()->LoadURL("tstest://other/page.html");
  ASSERT_TRUE(handler_->WaitFor("OnLoadEnd", loads + 1));
  EXPECT_EQ(Probe(first, "tstest://second/data.txt?again"), "refused");
}

TEST_F(CrossOriginTest, SubDomainsAreReachableWhenTheRuleSaysSo) {
  ASSERT_TRUE(CefAddCrossOriginWhitelistEntry("tstest://first", "tstest",
                                              "second", true));
  CefRefPtr<CefBrowser> first = OpenProbe("tstest://first/page.html");
  EXPECT_EQ(Probe(first, "tstest://sub.second/data.txt"),
            "200 from-sub.second");
  EXPECT_EQ(Probe(first, "tstest://second/data.txt"), "200 from-second");
  EXPECT_EQ(Probe(first, "tstest://notsecond/data.txt"), "refused");
}

TEST_F(CrossOriginTest, ChangedRulesReachPagesThatAreOpen) {
  CefRefPtr<CefBrowser> first = OpenProbe("tstest://first/page.html");
  EXPECT_EQ(Probe(first, "tstest://second/data.txt"), "refused");
  ASSERT_TRUE(CefAddCrossOriginWhitelistEntry("tstest://first", "tstest",
                                              "second", false));
  EXPECT_EQ(Probe(first, "tstest://second/data.txt"), "200 from-second");
  // A removed rule stops the next request, also of a URL read before.
  ASSERT_TRUE(CefRemoveCrossOriginWhitelistEntry("tstest://first", "tstest",
                                                 "second", false));
  EXPECT_EQ(Probe(first, "tstest://second/data.txt?fresh"), "refused");
  EXPECT_EQ(Probe(first, "tstest://second/data.txt"), "refused");
}

TEST_F(CrossOriginTest, ALoopbackPageIsNotGivenTheRulesOfAnotherOrigin) {
  ASSERT_TRUE(CefAddCrossOriginWhitelistEntry("tstest://first", "tstest",
                                              "second", false));
  tessaline_test::ContentServer server;
  server.AddFile("/page.html", kProbePage, "text/html");
  ASSERT_TRUE(server.Start());
  CefRefPtr<CefBrowser> browser = OpenProbe(server.Url("/page.html"));
  EXPECT_EQ(Probe(browser, "tstest://second/data.txt"), "refused");

  // Navigating the same view to the allowed origin brings its rules.
  const int loads = handler_->Count("OnLoadEnd");
  browser->GetMainFrame()->LoadURL("tstest://first/page.html");
  ASSERT_TRUE(handler_->WaitFor("OnLoadEnd", loads + 1));
  EXPECT_EQ(Probe(browser, "tstest://second/data.txt"), "200 from-second");
}

TEST_F(CrossOriginTest, WebTargetsFollowTheRulesToo) {
  const std::string data = LoopbackTarget();
  CefRefPtr<CefBrowser> other = OpenProbe("tstest://other/page.html");
  EXPECT_EQ(Probe(other, data), "refused");
  CefRefPtr<CefBrowser> first = OpenProbe("tstest://first/page.html");
  EXPECT_EQ(Probe(first, data), "200 from-loopback");
}

// The rules are in place before a page's first script runs, in every view
// that opens on the page or is told to load it as its first page, also when
// several views and web processes come and go.
TEST_F(CrossOriginTest, TheRulesHoldFromAPagesFirstScript) {
  const std::string query = "/early.html?" + LoopbackTarget();
  struct Case {
    const char* name;
    std::string url;
    bool load_later;  // into a view opened without a page
    const char* answer;
  } cases[] = {
      {"a new view", "tstest://first" + query, false, "200 from-loopback"},
      {"a view's first load", "tstest://first" + query, true,
       "200 from-loopback"},
      {"a page of another origin", "tstest://other" + query, false, "refused"},
  };
  for (int run = 0; run < 3; ++run) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(run));
      CefRefPtr<CefBrowser> browser =
          handler_->CreateBrowser(c.load_later ? std::string() : c.url);
      if (c.load_later)
        browser->GetMainFrame()->LoadURL(c.url);
      EXPECT_EQ(Answer(browser, "early"), c.answer);
      EXPECT_TRUE(CloseAndWait(browser));
    }
  }
}

// A frame's navigation gives the view none of the rules of the frame's
// origin, nor takes those of the page's.
TEST_F(CrossOriginTest, AFramesOriginDoesNotChangeThePagesRules) {
  const std::string data = LoopbackTarget();
  const int loads = handler_->Count("OnLoadEnd");
  CefRefPtr<CefBrowser> first = handler_->CreateBrowser(
      "tstest://first/framing.html?tstest://other/page.html");
  ASSERT_TRUE(handler_->WaitFor("OnLoadEnd", loads + 1));
  EXPECT_EQ(Probe(first, data), "200 from-loopback");
  CefRefPtr<CefBrowser> other = handler_->CreateBrowser(
      "tstest://other/framing.html?tstest://first/page.html");
  ASSERT_TRUE(handler_->WaitFor("OnLoadEnd", loads + 2));
  EXPECT_EQ(Probe(other, data), "refused");
}

}  // namespace
}  // namespace cef_functional
