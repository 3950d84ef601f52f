// A fixture for the tests of the page's requests: a client handler on fresh
// browser threads and a scratch working directory, and a page (a recording
// browser) that sends requests as a launcher document would and keeps the
// replies it is sent.

#ifndef LAUNCHER_TESTING_REQUESTTESTUTIL_H_
#define LAUNCHER_TESTING_REQUESTTESTUTIL_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>
#include <boost/optional.hpp>

#include "include/cef_parser.h"
#include "include/test/cef_test_process_message.h"
#include "include/test/cef_test_recording_browser.h"
#include "include/test/cef_test_threads.h"
#include "shared/ui/ClientHandler.h"
#include "test_support/scoped_temp_dir.h"

namespace request_test {

constexpr char kLauncherPage[] = "orvanti://launcher/launcher.html";

// The list that the JSON array `json` describes (JSON integers become
// ints); null when it is no array.
inline CefRefPtr<CefListValue> Arguments(const std::string& json) {
  CefRefPtr<CefValue> value = CefParseJSON(json, JSON_PARSER_RFC);
  return value && value->GetType() == VTYPE_LIST ? value->GetList()->Copy()
                                                 : nullptr;
}

class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.path();
    workDir = root / "work";
    boost::filesystem::create_directories(workDir);
    page = cef_test::RecordingBrowser::Create();
  }

  // The handler, made on first use so that a test may set the lock
  // directory or settings first. A test that drops it gets a new one on the
  // next use, as the next start of the launcher would.
  ClientHandler& Handler() {
    if (!handler) {
      handler = new ClientHandler(workDir, lockDir, "/opt/java/bin/java");
      // A handler and its game controller hold each other, so it is never
      // freed; as the product's single handler, every one a test makes stays
      // reachable until the program ends.
      static std::vector<CefRefPtr<ClientHandler>>* made =
          new std::vector<CefRefPtr<ClientHandler>>();
      made->push_back(handler);
    }
    return *handler;
  }

  // Hands the request to the dispatcher as it arrives from a document of
  // `source` in `browser`; returns the dispatcher's answer.
  bool Send(const std::string& name,
            const std::string& arguments = "[]",
            const std::string& source = kLauncherPage,
            CefRefPtr<CefBrowser> browser = nullptr) {
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(name);
    CefRefPtr<CefListValue> list = Arguments(arguments);
    EXPECT_TRUE(list) << arguments;
    for (size_t i = 0; list && i < list->GetSize(); ++i)
      message->GetArgumentList()->SetValue(i, list->GetValue(i));
    return SendMessage(message, source, browser);
  }

  bool SendMessage(CefRefPtr<CefProcessMessage> message,
                   const std::string& source = kLauncherPage,
                   CefRefPtr<CefBrowser> browser = nullptr) {
    return Handler().OnProcessMessageReceived(
        browser ? browser : CefRefPtr<CefBrowser>(page.get()), PID_RENDERER,
        cef_test::MakeReceivedMessage(message, source));
  }

  // The replies of `name` that the page has received, as compact JSON of
  // their arguments, waiting up to `timeout_ms` for `count` of them.
  std::vector<std::string> Replies(const std::string& name,
                                   size_t count = 1,
                                   int timeout_ms = 10000) {
    cef_test::RunUIUntil(
        [&]() { return page->MessagesNamed(name).size() >= count; },
        std::chrono::milliseconds(timeout_ms));
    std::vector<std::string> replies;
    for (const cef_test::SentMessage& sent : page->MessagesNamed(name)) {
      EXPECT_EQ(sent.target, PID_RENDERER);
      replies.push_back(sent.json);
    }
    return replies;
  }

  cef_test::ScopedBrowserThreads threads;
  tessaline_test::ScopedTempDir temp{"requests"};
  boost::filesystem::path root;
  boost::filesystem::path workDir;
  boost::optional<boost::filesystem::path> lockDir;
  CefRefPtr<ClientHandler> handler;
  CefRefPtr<cef_test::RecordingBrowser> page;
};

}  // namespace request_test

#endif  // LAUNCHER_TESTING_REQUESTTESTUTIL_H_
