// A launcher window seen as the page that sends requests from it: the
// requests reach the client handler's dispatcher as process messages from
// that window's document, and the replies addressed to the window are
// recorded for the test. Used where a test drives the host's requests
// itself rather than through the page's object.

#ifndef TESTS_FUNCTIONAL_LAUNCHER_WINDOW_RECORDER_H_
#define TESTS_FUNCTIONAL_LAUNCHER_WINDOW_RECORDER_H_

#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/test/cef_test_recording_browser.h"

namespace launcher_test {

// Stands for a real window's browser: its host, identifier and frames are
// the window's, and it is the same browser as the window (IsSame both
// ways, by identifier), so the host forgets it when the window closes.
// Process messages sent to it are recorded, not delivered. Messages may be
// sent from any thread; the readers are thread-safe.
class WindowRecorder : public CefBrowser {
 public:
  static CefRefPtr<WindowRecorder> Wrap(CefRefPtr<CefBrowser> window);

  // The replies so far, as cef_test::RecordingBrowser records them.
  std::vector<cef_test::SentMessage> MessagesNamed(
      const std::string& name) const;
  // Runs the UI loop until `count` replies named `name` have arrived;
  // false on time-out.
  bool WaitFor(const std::string& name, size_t count, int timeout_ms) const;

  // Hands the request `name` with the arguments of the JSON array
  // `arguments` to the client handler, as the document `source` of this
  // window sends it. Returns the dispatcher's answer. UI thread.
  bool Send(const std::string& name,
            const std::string& arguments,
            const std::string& source = "orvanti://launcher/launcher.html");

  // CefBrowser methods:
  CefRefPtr<CefBrowserHost> GetHost() override { return window_->GetHost(); }
  bool CanGoBack() override { return window_->CanGoBack(); }
  void GoBack() override { window_->GoBack(); }
  bool CanGoForward() override { return window_->CanGoForward(); }
  void GoForward() override { window_->GoForward(); }
  bool IsLoading() override { return window_->IsLoading(); }
  void Reload() override { window_->Reload(); }
  void ReloadIgnoreCache() override { window_->ReloadIgnoreCache(); }
  void StopLoad() override { window_->StopLoad(); }
  int GetIdentifier() override { return identifier_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == identifier_;
  }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return window_->HasDocument(); }
  CefRefPtr<CefFrame> GetMainFrame() override {
    return window_->GetMainFrame();
  }
  CefRefPtr<CefFrame> GetFocusedFrame() override {
    return window_->GetFocusedFrame();
  }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override {
    return window_->GetFrame(identifier);
  }
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override {
    return window_->GetFrame(name);
  }
  size_t GetFrameCount() override { return window_->GetFrameCount(); }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override {
    window_->GetFrameIdentifiers(identifiers);
  }
  void GetFrameNames(std::vector<CefString>& names) override {
    window_->GetFrameNames(names);
  }
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override {
    return record_->SendProcessMessage(target_process, message);
  }

 private:
  explicit WindowRecorder(CefRefPtr<CefBrowser> window);

  const CefRefPtr<CefBrowser> window_;
  const int identifier_;
  const CefRefPtr<cef_test::RecordingBrowser> record_;

  IMPLEMENT_REFCOUNTING(WindowRecorder);
};

// The open launcher window, once its document has loaded, as a page that
// sends requests; null (and a failure) when there is none.
CefRefPtr<WindowRecorder> LoadedLauncherPage();

}  // namespace launcher_test

#endif  // TESTS_FUNCTIONAL_LAUNCHER_WINDOW_RECORDER_H_
