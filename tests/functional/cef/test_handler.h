// A small harness for browser tests: a client whose handlers record what
// happens (in order, with the thread each ran on) and can be steered by the
// test, and a fixture that closes what a test left open and checks that
// every handler was released.

#ifndef TESTS_FUNCTIONAL_CEF_TEST_HANDLER_H_
#define TESTS_FUNCTIONAL_CEF_TEST_HANDLER_H_

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_client.h"

namespace cef_functional {

constexpr int kTimeoutMs = 10000;

struct Event {
  std::string name;
  std::string detail;
  bool on_ui = false;
  bool on_io = false;
};

class TestHandler : public CefClient,
                    public CefContextMenuHandler,
                    public CefDisplayHandler,
                    public CefKeyboardHandler,
                    public CefLifeSpanHandler,
                    public CefLoadHandler,
                    public CefRequestHandler {
 public:
  TestHandler();
  ~TestHandler() override;

  // Handlers alive in the process.
  static int LiveCount();

  // Creates a browser of this client (UI).
  CefRefPtr<CefBrowser> CreateBrowser(const std::string& url,
                                      int width = 400,
                                      int height = 300);

  // Recorded events, and the names only.
  const std::vector<Event>& events() const { return events_; }
  std::vector<std::string> Names() const;
  int Count(const std::string& name) const;
  // Waits until `name` was recorded `count` times.
  bool WaitFor(const std::string& name, int count = 1);
  // Waits for an OnTitleChange with `title`.
  bool WaitForTitle(const std::string& title);

  // Steering, set by tests before the event.
  bool do_close_result = false;
  std::function<bool(const std::string& url)> before_popup;   // true cancels
  std::function<bool(const std::string& url)> before_browse;  // true cancels
  std::function<bool(const std::string& url)> open_url_from_tab;
  std::function<void(CefRefPtr<CefBrowser>,
                     CefRefPtr<CefFrame>,
                     int code,
                     const std::string& text,
                     const std::string& url)>
      load_error;
  std::function<void(CefRefPtr<CefContextMenuParams>, CefRefPtr<CefMenuModel>)>
      context_menu;
  std::function<void(CefRefPtr<CefBrowser>, const std::string&)> title_change;
  bool consume_pre_key = false;

  // Browsers of this client that are alive (after OnAfterCreated, before
  // OnBeforeClose).
  std::vector<CefRefPtr<CefBrowser>> browsers;

  // CefClient methods:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override {
    return this;
  }
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override { return this; }
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override { return this; }
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override { return this; }
  CefRefPtr<CefLoadHandler> GetLoadHandler() override { return this; }
  CefRefPtr<CefRequestHandler> GetRequestHandler() override { return this; }

  // CefContextMenuHandler methods:
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;
  // CefDisplayHandler methods:
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;
  // CefKeyboardHandler methods:
  bool OnPreKeyEvent(CefRefPtr<CefBrowser> browser,
                     const CefKeyEvent& event,
                     CefEventHandle os_event,
                     bool* is_keyboard_shortcut) override;
  bool OnKeyEvent(CefRefPtr<CefBrowser> browser,
                  const CefKeyEvent& event,
                  CefEventHandle os_event) override;
  // CefLifeSpanHandler methods:
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefFrame> frame,
                     const CefString& target_url,
                     const CefString& target_frame_name,
                     cef_window_open_disposition_t target_disposition,
                     bool user_gesture,
                     const CefPopupFeatures& popupFeatures,
                     CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings,
                     bool* no_javascript_access) override;
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  // CefLoadHandler methods:
  void OnLoadingStateChange(CefRefPtr<CefBrowser> browser,
                            bool isLoading,
                            bool canGoBack,
                            bool canGoForward) override;
  void OnLoadStart(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   TransitionType transition_type) override;
  void OnLoadEnd(CefRefPtr<CefBrowser> browser,
                 CefRefPtr<CefFrame> frame,
                 int httpStatusCode) override;
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode,
                   const CefString& errorText,
                   const CefString& failedUrl) override;
  // CefRequestHandler methods:
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool is_redirect) override;
  bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        const CefString& target_url,
                        cef_window_open_disposition_t target_disposition,
                        bool user_gesture) override;
  ReturnValue OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefRequestCallback> callback) override;
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override;

 private:
  void Record(const std::string& name, const std::string& detail = "");

  std::vector<Event> events_;  // IO events are recorded via a UI task

  IMPLEMENT_REFCOUNTING(TestHandler);
};

// Gives each test a fresh handler; at the end closes every browser still
// open and checks that all handlers were released.
class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Closes `browser` with CloseBrowser(false) and waits for OnBeforeClose.
  bool CloseAndWait(CefRefPtr<CefBrowser> browser);

  CefRefPtr<TestHandler> handler_;
};

// The application's OnContextInitialized calls so far (test environment).
int ContextInitializedCount();
// OnBeforeChildProcessLaunch calls so far, and the last "type" switch seen.
int ChildProcessLaunches(std::string* type);

}  // namespace cef_functional

#endif  // TESTS_FUNCTIONAL_CEF_TEST_HANDLER_H_
