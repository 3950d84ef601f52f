/*
 * Lets a test act as the page in a launcher window. LoadedLauncherPage finds the window, waits for
 * its document and wraps it. Send passes a request straight to ClientHandler with the wrapper as
 * its browser, so replies sent to that browser land in record_, which MessagesNamed and WaitFor
 * read.
 */
#include "window_recorder.h"

#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_process_message.h"
#include "launcher_windows.h"
#include "shared/ui/ClientHandler.h"

namespace launcher_test {

// static
CefRefPtr<WindowRecorder> WindowRecorder::Wrap(CefRefPtr<CefBrowser> window) {
  return window ? new WindowRecorder(window) : nullptr;
}

// The identifier is copied here, so IsSame does not have to ask the window later.
WindowRecorder::WindowRecorder(CefRefPtr<CefBrowser> window)
    : window_(window),
      identifier_(window->GetIdentifier()),
      record_(cef_test::RecordingBrowser::Create()) {}

std::vector<cef_test::SentMessage> WindowRecorder::MessagesNamed(
    const std::string& name) const {
  return record_->MessagesNamed(name);
}

bool WindowRecorder::WaitFor(const std::string& name,
                             size_t count,
                             int timeout_ms) const {
  // The count is a total since wrapping, and extra replies satisfy it too.
  return cef_test::WaitUntil(
      [&]() { return record_->MessagesNamed(name).size() >= count; },
      timeout_ms);
}

bool WindowRecorder::Send(const std::string& name,
                          const std::string& arguments,
                          const std::string& source) {
  CefRefPtr<CefValue> parsed = CefParseJSON(arguments, JSON_PARSER_RFC);
  EXPECT_TRUE(parsed && parsed->GetType() == VTYPE_LIST) << arguments;
  CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
  // Text that fails to parse is reported above, then sent as a request without arguments.
  CefRefPtr<CefListValue> list =
      parsed ? parsed->GetList() : CefListValue::Create();
  for (size_t i = 0; i < list->GetSize(); ++i)
    message->GetArgumentList()->SetValue(i, list->GetValue(i));
  ClientHandler* handler = ClientHandler::GetInstance();
  EXPECT_TRUE(handler);
  return handler && handler->OnProcessMessageReceived(
                        this, PID_RENDERER,
                        cef_test::MakeReceivedMessage(message, source));
}

CefRefPtr<WindowRecorder> LoadedLauncherPage() {
  CefRefPtr<CefBrowser> window = FindLauncherWindow();
  EXPECT_TRUE(window) << "no launcher window";
  // The failure is already recorded; callers must stop on null.
  if (!window)
    return nullptr;
  WaitForDocument(window);
  return WindowRecorder::Wrap(window);
}

}  // namespace launcher_test
