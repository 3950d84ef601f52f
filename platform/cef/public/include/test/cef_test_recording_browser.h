// Test control: a browser without a window that records the process messages
// sent through it. For code that reports to a page from any thread (the game
// callbacks) and is tested without a renderer.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_RECORDING_BROWSER_H_
#define CEF_INCLUDE_TEST_CEF_TEST_RECORDING_BROWSER_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_values.h"

namespace cef_test {

// One recorded send: a deep copy of the message taken at the call.
struct SentMessage {
  CefProcessId target = PID_BROWSER;
  std::string name;
  CefRefPtr<CefListValue> arguments;  // writable copy, owned by the record
  std::string json;                   // the arguments as compact JSON
  std::thread::id thread;             // the thread that sent it
};

// Thread-safe: messages may be sent from any thread while a test reads the
// record. Identifiers are unique per created browser, starting at 1.
// Navigation and frame methods do nothing and answer false, 0 or null.
class RecordingBrowser : public CefBrowser {
 public:
  static CefRefPtr<RecordingBrowser> Create();

  // A second object for the same underlying browser: same identifier, same
  // record, IsSame true with this one, yet a different pointer.
  CefRefPtr<RecordingBrowser> CreateAlias();

  // The messages sent so far, in send order.
  std::vector<SentMessage> messages() const;
  // Only the messages of one name, in send order.
  std::vector<SentMessage> MessagesNamed(const std::string& name) const;
  // Waits until at least `count` messages are recorded; false on time-out.
  bool WaitForMessages(size_t count, int timeout_ms) const;
  void ClearMessages();

  // As a browser after OnBeforeClose: later sends are refused (false) and
  // not recorded.
  void Close();
  bool IsClosed() const;

  // CefBrowser methods:
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override;
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return false; }
  bool HasDocument() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64 /*identifier*/) override {
    return nullptr;
  }
  CefRefPtr<CefFrame> GetFrame(const CefString& /*name*/) override {
    return nullptr;
  }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<int64>& /*identifiers*/) override {}
  void GetFrameNames(std::vector<CefString>& /*names*/) override {}
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  struct State;

 private:
  explicit RecordingBrowser(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  IMPLEMENT_REFCOUNTING(RecordingBrowser);
};

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_RECORDING_BROWSER_H_
