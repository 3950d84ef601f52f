// Pages of a custom scheme, served through the request pipeline on IO and
// answered to the engine on UI.

#include <map>
#include <mutex>

#include "include/cef_scheme.h"
#include "include/cef_stream.h"
#include "include/cef_task.h"
#include "include/test/cef_test_browser.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "test_handler.h"

namespace cef_functional {
namespace {

// Serves fixed bodies by URL on IO; unknown URLs get no handler.
class PageFactory : public CefSchemeHandlerFactory {
 public:
  // Locked because Create reads the map on IO while a test adds pages. Adding a URL again replaces
  // its body.
  void Add(const std::string& url, const std::string& body) {
    std::lock_guard<std::mutex> guard(lock_);
    pages_[url] = body;
  }
  int created_on_io() const { return created_on_io_; }

  // The whole URL has to match the text given to Add. A null result leaves the request without a
  // handler, which the browser reports as a load error.
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> /*browser*/,
                                       CefRefPtr<CefFrame> /*frame*/,
                                       const CefString& /*scheme_name*/,
                                       CefRefPtr<CefRequest> request) override {
    // Counted before the lookup, so requests for unknown URLs count too. Calls on other threads
    // are left out, not treated as errors.
    if (CefCurrentlyOn(TID_IO))
      ++created_on_io_;
    std::lock_guard<std::mutex> guard(lock_);
    auto it = pages_.find(request->GetURL());
    if (it == pages_.end())
      return nullptr;
    std::string body = it->second;
    return new CefStreamResourceHandler(
        "text/html", CefStreamReader::CreateForData(
                         const_cast<char*>(body.data()), body.size()));
  }

 private:
  std::mutex lock_;
  std::map<std::string, std::string> pages_;
  // Atomic because it is raised on IO and read by the test, outside the lock.
  std::atomic<int> created_on_io_{0};

  IMPLEMENT_REFCOUNTING(PageFactory);
};

class SchemeTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    factory_ = new PageFactory();
    // The factory answers for the host "pages" only. The scheme itself is registered by the test
    // program's app. Tests can still add pages later through factory_.
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory("tstest", "pages", factory_));
  }
  // The browsers are closed before the factories are cleared, so no open page loses its factory
  // halfway through a load.
  void TearDown() override {
    BrowserTest::TearDown();
    CefClearSchemeHandlerFactories();
    factory_ = nullptr;
  }

  CefRefPtr<PageFactory> factory_;
};

TEST_F(SchemeTest, PagesAreServedThroughThePipeline) {
  std::string big(200000, 'x');  // more than one socket buffer
  factory_->Add("tstest://pages/index.html",
                "<html><head><title>Scheme page</title></head><body>" + big +
                    "</body></html>");
  // The host is lower-cased on the way, as for http.
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser("tstest://PAGES/index.html");
  ASSERT_TRUE(handler_->WaitForTitle("Scheme page"));
  // The title stands in the head and can arrive before the 200000 characters of the body, so the
  // end of the load is awaited before the length is read.
  ASSERT_TRUE(handler_->WaitFor("OnLoadEnd"));
  EXPECT_GT(factory_->created_on_io(), 0);

  // OnBeforeResourceLoad, then GetResourceHandler, both on IO.
  std::vector<std::string> pipeline;
  // Other events are skipped. Comparing the whole list then demands one call of each kind in this
  // order, so a repeated request would fail.
  for (const Event& event : handler_->events()) {
    if (event.name == "OnBeforeResourceLoad" ||
        event.name == "GetResourceHandler") {
      EXPECT_TRUE(event.on_io) << event.name;
      EXPECT_EQ(event.detail, "tstest://pages/index.html");
      pipeline.push_back(event.name);
    }
  }
  EXPECT_EQ(pipeline, (std::vector<std::string>{"OnBeforeResourceLoad",
                                                "GetResourceHandler"}));
  std::string length;
  ASSERT_TRUE(cef_test::RunJavaScript(
      browser, "document.body.textContent.length", &length, kTimeoutMs));
  // The body holds nothing but the filler, so a lost or doubled piece would change the length from
  // 200000.
  EXPECT_EQ(length, std::to_string(big.size()));
}

// Nothing was added to the factory, so Create returns null for this URL.
TEST_F(SchemeTest, AnUnservedPageIsALoadError) {
  CefRefPtr<CefBrowser> browser =
      handler_->CreateBrowser("tstest://pages/missing.html");
  ASSERT_TRUE(handler_->WaitFor("OnLoadError"));
  for (const Event& event : handler_->events()) {
    if (event.name == "OnLoadError") {
      EXPECT_EQ(event.detail,
                "-302 ERR_UNKNOWN_URL_SCHEME tstest://pages/missing.html");
    }
  }
}

}  // namespace
}  // namespace cef_functional
