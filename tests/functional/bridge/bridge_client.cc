/*
 * Carries messages between a test and the page it opened. What a renderer sends arrives in
 * OnProcessMessageReceived(), which stores it as plain strings and then lets the test's callback
 * answer; Send() goes the other way and builds a CEF message from JSON. Open() must come before
 * the overloads that name no browser, since it sets the one they use. Waits go through cef_test
 * helpers with one shared time limit, and TearDown() checks that no handler outlives its test.
 */
#include "bridge_client.h"

#include <fstream>
#include <iterator>

#include "include/cef_parser.h"
#include "include/cef_task.h"
#include "include/test/cef_test_browser.h"
#include "shared/ProcessMessages.h"

namespace bridge_test {

namespace {

std::string g_log_file;

}  // namespace

void SetRendererLogFile(const std::string& path) {
  g_log_file = path;
}

// Reads the file anew on each call, so later lines show up; a file that cannot be opened gives an
// empty string.
std::string RendererLog() {
  std::ifstream in(g_log_file);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

std::string ArgumentsJson(CefRefPtr<CefProcessMessage> message) {
  CefRefPtr<CefValue> value = CefValue::Create();
  // A copy goes into the value, so the message keeps its own list.
  value->SetList(message->GetArgumentList()->Copy());
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

CefRefPtr<CefProcessMessage> MakeMessage(const std::string& name,
                                         const std::string& json_arguments) {
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  CefRefPtr<CefValue> parsed = CefParseJSON(json_arguments, JSON_PARSER_RFC);
  EXPECT_TRUE(parsed && parsed->GetType() == VTYPE_LIST) << json_arguments;
  // Bad JSON has already failed the test above; the message goes back without arguments so that
  // the caller never gets null.
  if (!parsed || parsed->GetType() != VTYPE_LIST)
    return message;
  CefRefPtr<CefListValue> list = parsed->GetList();
  for (size_t i = 0; i < list->GetSize(); ++i)
    message->GetArgumentList()->SetValue(i, list->GetValue(i));
  return message;
}

std::string BridgeClient::MessageNames() const {
  std::string names;
  for (const ReceivedMessage& message : messages_)
    names += (names.empty() ? "" : ",") + message.name;
  return names;
}

// The count is a total since the client was made, not a number of new messages: after two have
// arrived, waiting for one more takes 3.
bool BridgeClient::WaitForMessages(size_t count) {
  return cef_test::WaitUntil([&]() { return messages_.size() >= count; },
                             kTimeoutMs);
}

bool BridgeClient::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefProcessId /*source_process*/,
    CefRefPtr<CefProcessMessage> message) {
  EXPECT_TRUE(CefCurrentlyOn(TID_UI));
  ReceivedMessage received;
  received.browser_id = browser->GetIdentifier();
  received.name = message->GetName().ToString();
  received.arguments = ArgumentsJson(message);
  received.source_url = message->GetSourceURL().ToString();
  // Stored before the callback runs, so the callback finds this message in messages(), as
  // AddDialogId() needs when a test replies from there.
  messages_.push_back(received);
  if (on_message)
    on_message(browser, message);
  return true;
}

void BridgeTest::SetUp() {
  // A handler left by an earlier test would spoil the count that TearDown() waits on.
  ASSERT_EQ(cef_functional::TestHandler::LiveCount(), 0);
  client_ = new BridgeClient();
}

void BridgeTest::TearDown() {
  browser_ = nullptr;
  // The callback may refer to locals of the test body, which are gone by now, and pages can still
  // send messages while they close.
  client_->on_message = nullptr;
  while (!client_->browsers.empty()) {
    // Each round waits for the list to shrink before it takes the next front; the assertion leaves
    // the function if a browser does not close in time.
    const size_t open = client_->browsers.size();
    client_->browsers.front()->GetHost()->CloseBrowser(true);
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() { return client_->browsers.size() < open; }, kTimeoutMs));
  }
  // The fixture's own reference has to go first, or the count could not reach zero.
  client_ = nullptr;
  EXPECT_TRUE(cef_test::WaitUntil(
      []() { return cef_functional::TestHandler::LiveCount() == 0; },
      kTimeoutMs))
      << "a handler was not released";
}

CefRefPtr<CefBrowser> BridgeTest::Open(const std::string& url) {
  CefRefPtr<CefBrowser> browser = client_->CreateBrowser(url);
  EXPECT_TRUE(browser);
  if (!browser)
    return nullptr;
  // A load that does not finish fails the test, yet the browser is still returned and remembered.
  EXPECT_TRUE(cef_test::WaitForLoadFinished(browser, kTimeoutMs)) << url;
  if (!browser_)
    browser_ = browser;
  return browser;
}

std::string BridgeTest::Run(CefRefPtr<CefBrowser> browser,
                            const std::string& script) {
  std::string result, error;
  if (!cef_test::RunJavaScript(browser, script, &result, kTimeoutMs, &error)) {
    ADD_FAILURE() << "script failed: " << error << "\n" << script;
    return "<threw: " + error + ">";
  }
  return result;
}

bool BridgeTest::WaitForScript(CefRefPtr<CefBrowser> browser,
                               const std::string& script,
                               const std::string& expected) {
  // Kept outside the lambda so that the failure text can show the last value. The script runs once
  // per poll, so it should be one that can be repeated; an error just counts as not there yet.
  std::string last;
  const bool met = cef_test::WaitUntil(
      [&]() {
        std::string error;
        cef_test::RunJavaScript(browser, script, &last, kTimeoutMs, &error);
        return last == expected;
      },
      kTimeoutMs);
  EXPECT_TRUE(met) << script << " gave " << last << ", not " << expected;
  return met;
}

void BridgeTest::Send(CefRefPtr<CefBrowser> browser,
                      const std::string& name,
                      const std::string& json_arguments) {
  CefRefPtr<CefProcessMessage> message = MakeMessage(name, json_arguments);
  if (name == "open_file_dialog_callback")
    AddDialogId(browser, message);
  EXPECT_TRUE(browser->SendProcessMessage(PID_RENDERER, message));
}

void BridgeTest::AddDialogId(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefProcessMessage> reply) {
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  // The flag at position 1 tells which layout the reply has, and with it where the id belongs.
  const size_t index =
      arguments->GetBool(1)
          ? process_messages::open_file_dialog_callback::kContentsId
          : process_messages::open_file_dialog_callback::kPathsId;
  // An id given by the test is kept, which lets a test send a wrong one on purpose.
  if (arguments->GetSize() > index)
    return;
  const std::vector<ReceivedMessage>& messages = client_->messages();
  // Searches from the newest message back, so of several requests by this browser the latest is
  // answered. If there is none, the reply stays without an id.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (it->name != "open_file_dialog" ||
        it->browser_id != browser->GetIdentifier()) {
      continue;
    }
    CefRefPtr<CefValue> request = CefParseJSON(it->arguments, JSON_PARSER_RFC);
    ASSERT_TRUE(request && request->GetType() == VTYPE_LIST);
    // Fills the gap so that the id lands at its position: with three arguments and an index of 4,
    // position 3 becomes null.
    for (size_t i = arguments->GetSize(); i < index; ++i)
      arguments->SetNull(i);
    arguments->SetInt(index,
                      request->GetList()->GetInt(
                          process_messages::open_file_dialog::kRequestId));
    return;
  }
}

std::string WithoutDialogId(const std::string& arguments) {
  // Cuts at the last comma and closes the list again: ["a",true,7] becomes ["a",true]. Text
  // without a comma is returned unchanged.
  const size_t comma = arguments.rfind(',');
  return comma == std::string::npos ? arguments
                                    : arguments.substr(0, comma) + "]";
}

}  // namespace bridge_test
