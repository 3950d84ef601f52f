// The harness of the bridge tests: a browser-side client that records every
// process message a page's renderer sends (name, arguments as JSON, the
// sending document's URL) and answers them as a test says, and a fixture
// that opens a launcher page and closes everything at its end.

#ifndef TESTS_FUNCTIONAL_BRIDGE_BRIDGE_CLIENT_H_
#define TESTS_FUNCTIONAL_BRIDGE_BRIDGE_CLIENT_H_

#include <functional>
#include <string>
#include <vector>

#include "include/cef_process_message.h"
#include "include/test/cef_test_browser.h"
#include "test_handler.h"
#include "test_support/wait_until.h"

namespace bridge_test {

// Every wait of the bridge tests: the shared default, generous for a loaded
// machine that runs the display tests side by side.
constexpr int kTimeoutMs =
    static_cast<int>(tessaline_test::kDefaultWait.count());

// The origin of the launcher's own pages, served from the bundle's ui.zip.
constexpr char kLauncherPages[] = "orvanti://launcher/";
// The same pages under another origin.
constexpr char kOtherPages[] = "orvanti://elsewhere/";

struct ReceivedMessage {
  int browser_id = 0;
  std::string name;
  std::string arguments;  // the argument list as JSON
  std::string source_url;
};

class BridgeClient : public cef_functional::TestHandler {
 public:
  // Messages received so far, in arrival order.
  const std::vector<ReceivedMessage>& messages() const { return messages_; }
  // Names of the messages received so far, joined with ",".
  std::string MessageNames() const;
  // Waits until `count` messages arrived in all.
  bool WaitForMessages(size_t count);

  // Called for each message after it was recorded, on UI; may answer it
  // through `browser`.
  std::function<void(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefProcessMessage> message)>
      on_message;

  // CefClient methods:
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

 private:
  std::vector<ReceivedMessage> messages_;
};

// A reply (or any message) to send to a page's renderer: its arguments are
// given as JSON (a list) and converted to CEF values.
CefRefPtr<CefProcessMessage> MakeMessage(const std::string& name,
                                         const std::string& json_arguments);
// The arguments of `message` as JSON.
std::string ArgumentsJson(CefRefPtr<CefProcessMessage> message);

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a browser on `url` and waits for its first load.
  CefRefPtr<CefBrowser> Open(const std::string& url);
  // Runs `script` in the browser's page and returns its value as JSON
  // ("undefined" for undefined); a thrown exception fails the test and
  // gives "<threw: message>".
  std::string Run(CefRefPtr<CefBrowser> browser, const std::string& script);
  std::string Run(const std::string& script) { return Run(browser_, script); }
  // Waits until `script` gives `expected` in the browser's page.
  bool WaitForScript(CefRefPtr<CefBrowser> browser,
                     const std::string& script,
                     const std::string& expected);
  // Sends `message` to the page's renderer. A dialog reply without the
  // dialog's id gets the id of `browser`'s last "open_file_dialog" request
  // (AddDialogId).
  void Send(CefRefPtr<CefBrowser> browser,
            const std::string& name,
            const std::string& json_arguments);
  // Puts the id of `browser`'s last "open_file_dialog" request into a dialog
  // reply that has none, where the reply carries it (a reply with contents
  // and no bytes gets a null for them).
  void AddDialogId(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefProcessMessage> reply);
  void Send(const std::string& name, const std::string& json_arguments) {
    Send(browser_, name, json_arguments);
  }

  CefRefPtr<BridgeClient> client_;
  CefRefPtr<CefBrowser> browser_;  // set by Open; the first browser
};

// `arguments` (a request's, as JSON) without the dialog id at their end.
std::string WithoutDialogId(const std::string& arguments);

// The lines that web processes wrote to the shared log file so far.
std::string RendererLog();

}  // namespace bridge_test

#endif  // TESTS_FUNCTIONAL_BRIDGE_BRIDGE_CLIENT_H_
