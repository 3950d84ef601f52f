/*
 * Records the browser's callbacks as a list of events that tests can wait on and inspect, and
 * gives them a fixture that cleans up after itself. Callbacks pass through Record, which stores
 * events on the UI thread alone, and several then call an optional hook set by the test or return
 * a default. The waiting methods poll that list, which is never cleared, so names and titles match
 * from the start of the test. Browsers are listed from OnAfterCreated until OnBeforeClose, and the
 * fixture's TearDown relies on this to close them before it checks that the handler itself is
 * gone.
 */
#include "test_handler.h"

#include <algorithm>
#include <atomic>

#include "include/base/cef_bind.h"
#include "include/cef_task.h"
#include "include/test/cef_test_browser.h"
#include "include/wrapper/cef_closure_task.h"

namespace cef_functional {

namespace {

// Atomic because the last reference to a handler may be dropped on a thread other than the one
// that created it.
std::atomic<int> g_live_handlers{0};

}  // namespace

TestHandler::TestHandler() {
  ++g_live_handlers;
}

TestHandler::~TestHandler() {
  --g_live_handlers;
}

int TestHandler::LiveCount() {
  return g_live_handlers.load();
}

// Passes this handler as the client, so the new browser's callbacks come back to it. Hooks for the
// first load must be set before the call.
CefRefPtr<CefBrowser> TestHandler::CreateBrowser(const std::string& url,
                                                 int width,
                                                 int height) {
  CefWindowInfo info;
  info.width = width;
  info.height = height;
  return CefBrowserHost::CreateBrowserSync(info, this, url,
                                           CefBrowserSettings(), nullptr);
}

// Notes the thread at the moment of the call and then stores the event on UI, so the list needs no
// lock. An event from another thread is stored a little later than it happened and can land behind
// UI events that came after it.
void TestHandler::Record(const std::string& name, const std::string& detail) {
  Event event{name, detail, CefCurrentlyOn(TID_UI), CefCurrentlyOn(TID_IO)};
  if (event.on_ui) {
    events_.push_back(event);
    return;
  }
  // The task owns a reference, so the handler outlives it even if the test drops its own first.
  CefRefPtr<TestHandler> self(this);
  CefPostTask(TID_UI,
              base::Bind([self, event]() { self->events_.push_back(event); }));
}

std::vector<std::string> TestHandler::Names() const {
  std::vector<std::string> names;
  for (const Event& event : events_)
    names.push_back(event.name);
  return names;
}

int TestHandler::Count(const std::string& name) const {
  return static_cast<int>(
      std::count_if(events_.begin(), events_.end(),
                    [&](const Event& e) { return e.name == name; }));
}

// Waits for at least count events in total, earlier ones included. To wait for a new one, ask for
// one more than have been seen.
bool TestHandler::WaitFor(const std::string& name, int count) {
  return cef_test::WaitUntil([&]() { return Count(name) >= count; },
                             kTimeoutMs);
}

// Any earlier title counts, so this cannot show that a page has come back to a title it had
// before.
bool TestHandler::WaitForTitle(const std::string& title) {
  return cef_test::WaitUntil(
      [&]() {
        return std::any_of(events_.begin(), events_.end(), [&](const Event& e) {
          return e.name == "OnTitleChange" && e.detail == title;
        });
      },
      kTimeoutMs);
}

void TestHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> /*browser*/,
                                      CefRefPtr<CefFrame> /*frame*/,
                                      CefRefPtr<CefContextMenuParams> params,
                                      CefRefPtr<CefMenuModel> model) {
  // Recorded before the hook runs, as in the other callbacks with hooks, so the event is there
  // even while the hook is at work.
  Record("OnBeforeContextMenu", std::to_string(params->GetTypeFlags()));
  if (context_menu)
    context_menu(params, model);
}

void TestHandler::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                const CefString& title) {
  Record("OnTitleChange", title);
  if (title_change)
    title_change(browser, title);
}

namespace {

// Type, key code and modifiers as decimal numbers with spaces between them, so a test can compare
// one string.
std::string KeyDetail(const CefKeyEvent& event) {
  return std::to_string(event.type) + " " +
         std::to_string(event.windows_key_code) + " " +
         std::to_string(event.modifiers);
}

}  // namespace

bool TestHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> /*browser*/,
                                const CefKeyEvent& event,
                                CefEventHandle /*os_event*/,
                                bool* /*is_keyboard_shortcut*/) {
  Record("OnPreKeyEvent", KeyDetail(event));
  // The test decides through consume_pre_key whether the key stops here or goes on.
  return consume_pre_key;
}

bool TestHandler::OnKeyEvent(CefRefPtr<CefBrowser> /*browser*/,
                             const CefKeyEvent& event,
                             CefEventHandle /*os_event*/) {
  Record("OnKeyEvent", KeyDetail(event));
  return false;
}

bool TestHandler::OnBeforePopup(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefFrame> /*frame*/,
    const CefString& target_url,
    const CefString& /*target_frame_name*/,
    cef_window_open_disposition_t /*target_disposition*/,
    bool /*user_gesture*/,
    const CefPopupFeatures& /*popupFeatures*/,
    CefWindowInfo& windowInfo,
    CefRefPtr<CefClient>& /*client*/,
    CefBrowserSettings& /*settings*/,
    bool* /*no_javascript_access*/) {
  Record("OnBeforePopup", target_url);
  // The size is set before the decision and so applies to each popup that is allowed.
  windowInfo.width = 320;
  windowInfo.height = 240;
  // Popups are cancelled unless a hook returns false. The hook runs on the calling thread, which
  // is IO for popups, so it must not touch unguarded state of the test.
  return before_popup ? before_popup(target_url) : true;
}

void TestHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  Record("OnAfterCreated", std::to_string(browser->GetIdentifier()));
  // This reference keeps the browser object alive until OnBeforeClose removes it.
  browsers.push_back(browser);
}

bool TestHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  Record("DoClose", std::to_string(browser->GetIdentifier()));
  return do_close_result;
}

void TestHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  Record("OnBeforeClose", std::to_string(browser->GetIdentifier()));
  browsers.erase(std::remove_if(browsers.begin(), browsers.end(),
                                [&](const CefRefPtr<CefBrowser>& b) {
                                  // Compared with IsSame and not by pointer, so it does not matter
                                  // whether the same object is handed in each time.
                                  return b->IsSame(browser);
                                }),
                 browsers.end());
}

void TestHandler::OnLoadingStateChange(CefRefPtr<CefBrowser> /*browser*/,
                                       bool isLoading,
                                       bool /*canGoBack*/,
                                       bool /*canGoForward*/) {
  Record("OnLoadingStateChange", isLoading ? "loading" : "done");
}

void TestHandler::OnLoadStart(CefRefPtr<CefBrowser> /*browser*/,
                              CefRefPtr<CefFrame> frame,
                              TransitionType /*transition_type*/) {
  Record("OnLoadStart", frame->IsMain() ? "main" : "sub");
}

void TestHandler::OnLoadEnd(CefRefPtr<CefBrowser> /*browser*/,
                            CefRefPtr<CefFrame> /*frame*/,
                            int httpStatusCode) {
  Record("OnLoadEnd", std::to_string(httpStatusCode));
}

void TestHandler::OnLoadError(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefFrame> frame,
                              ErrorCode errorCode,
                              const CefString& errorText,
                              const CefString& failedUrl) {
  // Gives for example "-3 ERR_ABORTED " followed by the URL. Tests compare this text, so its order
  // and spaces matter.
  Record("OnLoadError", std::to_string(errorCode) + " " + errorText.ToString() +
                            " " + failedUrl.ToString());
  if (load_error)
    load_error(browser, frame, errorCode, errorText, failedUrl);
}

bool TestHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> /*browser*/,
                                 CefRefPtr<CefFrame> /*frame*/,
                                 CefRefPtr<CefRequest> request,
                                 bool /*is_redirect*/) {
  Record("OnBeforeBrowse", request->GetURL());
  // Without a hook the navigation goes ahead, unlike popups and OnOpenURLFromTab, which are
  // cancelled by default.
  return before_browse ? before_browse(request->GetURL()) : false;
}

bool TestHandler::OnOpenURLFromTab(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefFrame> /*frame*/,
    const CefString& target_url,
    cef_window_open_disposition_t /*target_disposition*/,
    bool /*user_gesture*/) {
  Record("OnOpenURLFromTab", target_url);
  return open_url_from_tab ? open_url_from_tab(target_url) : true;
}

CefRequestHandler::ReturnValue TestHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefFrame> /*frame*/,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback> /*callback*/) {
  Record("OnBeforeResourceLoad", request->GetURL());
  return RV_CONTINUE;
}

CefRefPtr<CefResourceHandler> TestHandler::GetResourceHandler(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefFrame> /*frame*/,
    CefRefPtr<CefRequest> request) {
  Record("GetResourceHandler", request->GetURL());
  // Null means no handler from here, which leaves custom scheme requests to the registered
  // factory.
  return nullptr;
}

void BrowserTest::SetUp() {
  // A handler left over from an earlier test could still receive events, so the test stops here.
  ASSERT_EQ(TestHandler::LiveCount(), 0);
  handler_ = new TestHandler();
}

bool BrowserTest::CloseAndWait(CefRefPtr<CefBrowser> browser) {
  // Read before the close is asked for, so that closes earlier in the test are not taken for this
  // one.
  const int before = handler_->Count("OnBeforeClose");
  // Not forced, unlike the close in TearDown, so DoClose and the page can have their say.
  browser->GetHost()->CloseBrowser(false);
  return handler_->WaitFor("OnBeforeClose", before + 1);
}

void BrowserTest::TearDown() {
  // Closes one browser at a time, popups included, and waits for the list to shrink before taking
  // the next front entry. A browser that does not close ends the loop by the timeout.
  while (!handler_->browsers.empty()) {
    const size_t open = handler_->browsers.size();
    handler_->browsers.front()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() { return handler_->browsers.size() < open; }, kTimeoutMs));
  }
  // The fixture's reference goes only once the browsers are closed, as they use the handler as
  // their client.
  handler_ = nullptr;
  // Tasks that still hold the handler run first.
  EXPECT_TRUE(cef_test::WaitUntil(
      []() { return TestHandler::LiveCount() == 0; }, kTimeoutMs))
      << "a handler was not released";
}

}  // namespace cef_functional
