// The dispatch of the page's requests: which messages are taken, from which
// documents, where replies go, and what malformed requests do; and the
// requests that forward to the system.

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RequestTestUtil.h"
#include "foundation/test/WorkspaceRecorder.h"
#include "include/test/cef_test_log.h"
#include "shared/ProcessMessages.h"
#include "shared/io/Analytics.h"
#include "shared/ui/ClientV8ExtensionHandler.h"

namespace fs = boost::filesystem;

namespace {

using request_test::RequestTest;

const char* const kRequestNames[] = {
    "open_file_dialog",     "add_game_instance",
    "start_game_instance",  "register_game_instance_log_listener",
    "get_system_info",      "write_preferences",
    "read_preferences",     "pop_pending_crash_list",
    "open_log_window",      "search_page",
    "stop_search",          "log_analytics_event",
    "start_heartbeat",      "disable_analytics",
    "mark_interacted_with", "open_directory",
    "open_text_file",       "extract_file",
    "get_file_info",        "game_instance_log_taken",
};

// The WARNING lines of malformed requests of `name`.
int MalformedWarnings(const cef_test::ScopedLogCapture& log,
                      const std::string& name) {
  int count = 0;
  for (const cef_test::ScopedLogCapture::Line& line : log.lines()) {
    // The name is searched together with both of its quotes, so a longer name that merely begins
    // with it is not counted.
    if (line.severity == cef::logging::LOG_WARNING &&
        line.message.find("malformed request \"" + name + "\"") !=
            std::string::npos) {
      ++count;
    }
  }
  return count;
}

// Every name is taken. Sent without arguments, every request that needs one
// is ignored with a WARNING and answers nothing; the four without arguments
// do their work.
TEST_F(RequestTest, EveryRequestNameIsTakenAndMissingArgumentsAreIgnored) {
  // Collects what would be handed to the system, so that the test can require at its end that
  // nothing was.
  foundation::test::ScopedWorkspaceRecorder workspace;
  for (const char* name : kRequestNames) {
    SCOPED_TRACE(name);
    cef_test::ScopedLogCapture log;
    // Being taken and being well formed are separate results: Send returns true for a malformed
    // request as well, and only the log tells the two apart.
    EXPECT_TRUE(Send(name));
    const std::string request = name;
    const bool takesNoArguments =
        request == "stop_search" || request == "start_heartbeat" ||
        request == "disable_analytics" || request == "mark_interacted_with";
    // Exactly one warning, not at least one: get_system_info without its key must give 1,
    // stop_search must give 0.
    EXPECT_EQ(MalformedWarnings(log, name), takesNoArguments ? 0 : 1);
  }
  // That nothing was answered can be checked only once the queues have run. IO goes first, so that
  // a task it posts to UI is still covered by the second flush.
  EXPECT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_TRUE(cef_test::FlushThread(TID_UI));
  // The text after << is evaluated only when the expectation fails, so messages()[0] is never read
  // from an empty list.
  EXPECT_TRUE(page->messages().empty()) << page->messages()[0].name;
  EXPECT_TRUE(workspace.requests().empty());
  EXPECT_FALSE(Handler().GetAnalytics()->enabled) << "disable_analytics ran";
}

// Both processes take the names from one header; still, a name the
// renderer sends that the browser's table lacks would go unanswered. Every
// one the renderer's native functions send, and its answer to log rows, is
// taken; and they are the protocol's nineteen requests and that answer.
TEST_F(RequestTest, EveryNameTheRendererSendsIsTaken) {
  foundation::test::ScopedWorkspaceRecorder workspace;
  cef_test::ScopedMinLogLevel quiet(cef::logging::LOG_ERROR);
  std::set<std::string> sent;
  for (const char* name : ClientV8ExtensionHandler::SentMessageNames()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Send(name));
    sent.insert(name);
  }
  const std::set<std::string> protocol(std::begin(kRequestNames),
                                       std::end(kRequestNames));
  EXPECT_EQ(19u + 1, protocol.size());
  EXPECT_EQ(1u, protocol.count(process_messages::kGameInstanceLogTaken));
  EXPECT_EQ(protocol, sent);
  EXPECT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_TRUE(cef_test::FlushThread(TID_UI));
}

// Names are compared whole and with their case: a changed letter case, a space at either end or
// one more letter is enough for false. No request exists for removing a log listener, since
// RemoveLogListener in ClientV8ExtensionHandler only erases its own entry.
TEST_F(RequestTest, OnlyTheExactNamesAreTaken) {
  for (const char* name :
       {"Get_System_Info", "GET_SYSTEM_INFO", "get_system_info ",
        " get_system_info", "get_system_infos", "getSystemInfo", "",
        "system_info_callback", "remove_game_instance_log_listener"}) {
    SCOPED_TRACE(name);
    // "[0]" is a fitting argument list for get_system_info, so the refusal of its misspellings has
    // to come from the name.
    EXPECT_FALSE(Send(name, "[0]"));
  }
  EXPECT_TRUE(page->messages().empty());
}

// The document that sent the request decides, whatever the view shows.
TEST_F(RequestTest, OnlyLauncherDocumentsAreAnswered) {
  struct Case {
    const char* source;
    bool answered;
  } cases[] = {
      {"orvanti://launcher/launcher.html", true},
      {"orvanti://launcher/log.html#/log?token=3", true},
      {"orvanti://launcher/", true},
      {"orvanti://launcherx/launcher.html", false},
      {"orvanti://launcher", false},
      {"orvanti://versions/installed/", false},
      {"https://tessaline.invalid/orvanti://launcher/", false},
      {"about:blank", false},
      {"", false},  // made in this process: no document sent it
  };
  // Replies pile up on the page over the rows, so the running total is compared: it reaches 3 with
  // the third row and has to stay 3 through the six refused ones.
  int answers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    cef_test::ScopedLogCapture log;
    // A refused document gives false, as an unknown name does, while a malformed request from a
    // launcher document gives true.
    EXPECT_EQ(c.answered, Send("read_preferences", "[7]", c.source));
    if (c.answered)
      ++answers;
    EXPECT_EQ(answers,
              static_cast<int>(
                  Replies("read_preferences_callback", answers, 0).size()));
    // Checks both directions at once: the line with the sender's address must be there for a
    // refused row and must be absent for an answered one.
    EXPECT_EQ(c.answered, !log.Contains("Ignoring the request "
                                        "\"read_preferences\" of a page "
                                        "outside the launcher: \"" +
                                        std::string(c.source) + "\""));
  }
}

// A launcher document counts only when every frame above it is one too:
// framed by a page of another origin, it is not answered.
TEST_F(RequestTest, ALauncherDocumentFramedByAnotherOriginIsNotAnswered) {
  struct Case {
    std::vector<std::string> ancestors;  // nearest first
    bool answered;
  } cases[] = {
      {{}, true},
      {{"orvanti://launcher/launcher.html"}, true},
      {{"orvanti://launcher/frames.html", "orvanti://launcher/launcher.html"},
       true},
      {{"http://127.0.0.1:8000/overlay.html"}, false},
      // Another origin above the launcher's own frame.
      {{"orvanti://launcher/launcher.html", "https://tessaline.invalid/"},
       false},
      // A frame whose document its child may not read.
      {{""}, false},
      {{"orvanti://launcher/launcher.html", ""}, false},
      {{"about:blank"}, false},
  };
  int answers = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ancestors.empty() ? "top" : c.ancestors.back());
    cef_test::ScopedLogCapture log;
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create("read_preferences");
    message->GetArgumentList()->SetInt(0, 7);
    EXPECT_EQ(c.answered, Handler().OnProcessMessageReceived(
                              page.get(), PID_RENDERER,
                              cef_test::MakeReceivedMessage(
                                  message, "orvanti://launcher/embedded.html",
                                  c.ancestors)));
    if (c.answered)
      ++answers;
    EXPECT_EQ(answers,
              static_cast<int>(
                  Replies("read_preferences_callback", answers, 0).size()));
    EXPECT_EQ(c.answered, !log.Contains("of a page outside the launcher"));
  }
}

TEST_F(RequestTest, RepliesGoToTheRequestingBrowserOnly) {
  CefRefPtr<cef_test::RecordingBrowser> other =
      cef_test::RecordingBrowser::Create();
  EXPECT_TRUE(Send("read_preferences", "[4]", request_test::kLauncherPage,
                   other.get()));
  EXPECT_TRUE(Send("get_file_info", "[5, \"/\"]", request_test::kLauncherPage,
                   other.get()));
  EXPECT_TRUE(Send("pop_pending_crash_list", "[1]"));
  // ASSERT stops the test here, since the indexes below would read past the end of a shorter list.
  ASSERT_EQ(other->messages().size(), 2u);
  EXPECT_EQ(other->messages()[0].name, "read_preferences_callback");
  // A reply begins with the key its request carried, here 4, and 1 for the crash list below. The
  // page side stores its callbacks under these keys.
  EXPECT_EQ(other->messages()[0].json, "[4,\"\",\"{}\"]");
  EXPECT_EQ(other->messages()[1].name, "file_info_callback");
  ASSERT_EQ(page->messages().size(), 1u);
  EXPECT_EQ(page->messages()[0].name, "pending_crash_list");
  EXPECT_EQ(page->messages()[0].json, "[1,{}]");
}

// Arguments of the wrong type: the request is ignored with a WARNING, or,
// where it has an error reply, answered with it.
TEST_F(RequestTest, WronglyTypedArgumentsAreIgnoredOrAnsweredAsErrors) {
  // Each row breaks one thing: a type, a fraction where a whole number is needed, or a missing
  // value. The rows that expect a reply all begin with a usable key, 0; log_analytics_event with
  // the key "0" as a string expects none, although the same request has an error reply.
  struct Case {
    const char* name;
    const char* arguments;
    const char* reply;  // the reply's name, or "" for none
  } cases[] = {
      {"read_preferences", "[\"0\"]", ""},
      {"read_preferences", "[1.5]", ""},
      {"write_preferences", "[5]", ""},
      {"get_system_info", "[null]", ""},
      {"get_file_info", "[0, 5]", ""},
      {"get_file_info", "[\"0\", \"/\"]", ""},
      {"start_game_instance", "[\"1\"]", ""},
      {"register_game_instance_log_listener", "[true]", ""},
      {"pop_pending_crash_list", "[{}]", ""},
      {"open_log_window", "[[]]", ""},
      {"open_directory", "[1]", ""},
      {"open_text_file", "[{}]", ""},
      {"search_page", "[\"a\", 1, true, true]", ""},
      {"open_file_dialog", "[0, \"\", \"\", {}, 0, false]", ""},
      {"open_file_dialog", "[0, \"\", \"\", [1], 0, false]", ""},
      {"log_analytics_event", "[\"0\", \"startup\", {}]", ""},
      {"log_analytics_event", "[0, \"startup\", []]", "analytics_callback"},
      {"log_analytics_event", "[0, 5, {}]", "analytics_callback"},
      {"extract_file", "[0, 5, \"x\"]", "extract_file_callback"},
      {"extract_file", "[0, \"a.html\"]", "extract_file_callback"},
      {"add_game_instance", "[\"0\"]", ""},
  };
  foundation::test::ScopedWorkspaceRecorder workspace;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.arguments);
    // Emptied for each row, so that a reply found below belongs to this row and not to an earlier
    // one.
    page->ClearMessages();
    cef_test::ScopedLogCapture log;
    EXPECT_TRUE(Send(c.name, c.arguments));
    // At least one, because a row may be reported more than once; the exact count is checked only
    // for requests without arguments.
    EXPECT_GE(MalformedWarnings(log, c.name), 1);
    EXPECT_TRUE(cef_test::FlushThread(TID_IO));
    EXPECT_TRUE(cef_test::FlushThread(TID_UI));
    const std::string reply = c.reply;
    if (reply.empty()) {
      EXPECT_TRUE(page->messages().empty());
      continue;
    }
    std::vector<std::string> replies = Replies(reply);
    ASSERT_EQ(replies.size(), 1u);
    // rfind with position 0 can match only at the start, so this asks whether the reply begins
    // with the key 0 and false. What follows them is left open.
    EXPECT_EQ(replies[0].rfind("[0,false", 0), 0u) << replies[0];
  }
  EXPECT_TRUE(workspace.requests().empty());
}

// Eight requests are sent and two reach the system: the plain folder and the text file. Bundles
// are refused whatever the case of their extension and also through a link, a missing path fails,
// and a folder is not opened as a text file.
TEST_F(RequestTest, FoldersAndTextFilesGoToTheSystem) {
  fs::create_directories(root / "folder");
  fs::create_directories(root / "Game.app");
  fs::create_directories(root / "Other.APP");
  // The link's own name has no extension, so its refusal has to come from what it points to.
  fs::create_directory_symlink(root / "Game.app", root / "link");
  std::ofstream((root / "notes.txt").string()) << "notes";
  foundation::test::ScopedWorkspaceRecorder workspace;
  cef_test::ScopedLogCapture log;
  for (const fs::path& path :
       {root / "folder", root / "Game.app", root / "Game.app" / "",
        root / "Other.APP", root / "link", root / "missing"}) {
    // The path goes into the JSON text unescaped, so root must not contain a quote or a backslash.
    EXPECT_TRUE(Send("open_directory", "[\"" + path.string() + "\"]"));
  }
  EXPECT_TRUE(
      Send("open_text_file", "[\"" + (root / "notes.txt").string() + "\"]"));
  EXPECT_TRUE(
      Send("open_text_file", "[\"" + (root / "folder").string() + "\"]"));
  const std::vector<foundation::test::WorkspaceRequest> expected = {
      {"inode/directory", (root / "folder").string()},
      {"text/plain", (root / "notes.txt").string()},
  };
  // The whole list is compared in sending order, so one refused path that slipped through would
  // fail the test.
  EXPECT_EQ(workspace.requests(), expected);
  // Each refusal is logged as the other failures are.
  for (const fs::path& path : {root / "Game.app", root / "Game.app" / "",
                               root / "Other.APP", root / "link"}) {
    std::ostringstream quoted;
    // Streaming a boost path writes it with quotes around it; building the expected text in the
    // same way keeps it equal to the logged one.
    quoted << path;
    EXPECT_TRUE(log.Contains("Couldn't open " + quoted.str() +
                             ": an application bundle"))
        << quoted.str();
  }
  std::ostringstream missing;
  missing << (root / "missing");
  EXPECT_TRUE(log.Contains("Couldn't open " + missing.str() + ": "));
  EXPECT_TRUE(page->messages().empty()) << "nothing is sent back";
}

}  // namespace
