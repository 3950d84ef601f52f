// The game-instance requests as the dispatcher hands them on: what a
// malformed description gives, and what reaches the game controller.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameControllerTestUtil.h"
#include "RequestTestUtil.h"
#include "shared/game/GameController.h"

namespace {

using request_test::RequestTest;

// An "add_game_instance" for renderer instance 5 whose arguments 1 to 8 are
// the given JSON texts.
std::string AddRequest(const std::string& configuration,
                       const std::string& installs,
                       const std::string& version,
                       const std::string& libraries,
                       const std::string& commandLine,
                       const std::string& tail = "0, false, false") {
  return "[5, " + configuration + ", " + installs + ", " + version + ", " +
         libraries + ", " + commandLine + ", " + tail + "]";
}

// The details of each error of the single "failed" callback, in order.
std::vector<std::string> FailedDetails(
    const CefRefPtr<cef_test::RecordingBrowser>& page) {
  std::vector<std::string> details;
  std::vector<cef_test::SentMessage> sent =
      page->MessagesNamed("game_callback");
  EXPECT_EQ(sent.size(), 1u);
  if (sent.size() != 1)
    return details;
  CefRefPtr<CefListValue> arguments = sent[0].arguments;
  EXPECT_EQ(arguments->GetInt(0), 5) << "the renderer instance id";
  EXPECT_EQ(arguments->GetString(1).ToString(), "failed");
  CefRefPtr<CefListValue> errors = arguments->GetList(2)->GetList(0);
  for (size_t i = 0; errors && i < errors->GetSize(); ++i) {
    CefRefPtr<CefDictionaryValue> error = errors->GetDictionary(i);
    EXPECT_EQ(error->GetString("error").ToString(), "corrupt_version");
    details.push_back(error->GetString("details").ToString());
  }
  return details;
}

// Every library is read, also after an error, and every error reaches the
// page in one "failed", in list order; nothing reaches the controller, so
// no token is used.
TEST_F(RequestTest, ABrokenLibraryListGivesOneFailedWithEveryError) {
  EXPECT_TRUE(
      Send("add_game_instance",
           AddRequest("{}", "{}", "{\"id\": \"1.0\"}",
                      "[{\"name\": \"a:b:1\", \"classifier\": 5}, 7,"
                      " {\"name\": \"a:ok:1\"}, {\"url\": \"x\"}, \"c:d:1\"]",
                      "[\"--demo\"]")));
  EXPECT_EQ(FailedDetails(page),
            (std::vector<std::string>{
                "Invalid type for libraries[*].classifier (should be string)",
                "Invalid type for libraries[*] (should be object)",
                "Missing or invalid type for libraries[*].name (should be "
                "string)",
                "Invalid type for libraries[*] (should be object)",
            }));
  // The next instance that reaches the controller gets the first token.
  auto starter = std::make_shared<game_test::FakeStarter>();
  EXPECT_EQ(Handler().GetGameController()->AddStarterForTesting(starter), 0);
}

TEST_F(RequestTest, ArgumentsOfTheWrongKindGiveOneFailed) {
  struct Case {
    std::string request;
    std::vector<std::string> details;
  } cases[] = {
      {AddRequest("[]", "{}", "{}", "[]", "[]"),
       {"Invalid type for configuration (should be object)"}},
      {AddRequest("{}", "\"x\"", "{}", "[]", "[]"),
       {"Invalid type for installs (should be object)"}},
      {AddRequest("{}", "{}", "null", "[]", "[]"),
       {"Invalid type for version (should be object)"}},
      {AddRequest("{}", "{}", "{}", "{}", "[]"),
       {"Invalid type for libraries (should be array)"}},
      {AddRequest("{}", "{}", "{}", "[]", "\"--demo\""),
       {"Invalid type for gameCommandLine (should be array)"}},
      {AddRequest("{}", "{}", "{}", "[]", "[\"--a\", 1, \"--b\", {}]"),
       {"Invalid type for gameCommandLine[*] (should be string)",
        "Invalid type for gameCommandLine[*] (should be string)"}},
      {AddRequest("{}", "{}", "{}", "[]", "[]", "1.5, \"yes\", 0"),
       {"Invalid type for progressInterval (should be integer)",
        "Invalid type for reopenAfterClose (should be boolean)",
        "Invalid type for type (should be boolean)"}},
      {"[5, 1, 2]",
       {"Invalid type for configuration (should be object)",
        "Invalid type for installs (should be object)",
        "Invalid type for version (should be object)",
        "Invalid type for libraries (should be array)",
        "Invalid type for gameCommandLine (should be array)",
        "Invalid type for progressInterval (should be integer)",
        "Invalid type for reopenAfterClose (should be boolean)",
        "Invalid type for type (should be boolean)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    page->ClearMessages();
    EXPECT_TRUE(Send("add_game_instance", c.request));
    EXPECT_EQ(FailedDetails(page), c.details);
  }
  auto starter = std::make_shared<game_test::FakeStarter>();
  EXPECT_EQ(Handler().GetGameController()->AddStarterForTesting(starter), 0)
      << "nothing reached the controller";
}

// The controller takes the dictionaries as configuration, version,
// installs, and reports through the callbacks made for the request: a
// version id it cannot use comes back as its "failed".
TEST_F(RequestTest, TheDescriptionReachesTheControllerInItsOrder) {
  EXPECT_TRUE(Send("add_game_instance",
                   AddRequest("{\"id\": \"fine\"}", "{\"id\": \"fine\"}",
                              "{\"id\": \"bad:id\"}", "[]", "[]")));
  EXPECT_EQ(FailedDetails(page),
            std::vector<std::string>{"Invalid id for a file name"});
}

TEST_F(RequestTest, StartAndLogListenerGoToTheController) {
  std::shared_ptr<GameController> controller = Handler().GetGameController();
  auto starter = std::make_shared<game_test::FakeStarter>();
  const int token = controller->AddStarterForTesting(starter);

  // The registration runs on the IO thread, for the requesting browser.
  EXPECT_TRUE(Send("register_game_instance_log_listener",
                   "[" + std::to_string(token) + "]"));
  EXPECT_TRUE(Send("register_game_instance_log_listener", "[99]"));
  EXPECT_TRUE(cef_test::FlushThread(TID_IO));
  ASSERT_EQ(starter->listeners.size(), 1u);
  EXPECT_TRUE(starter->listeners[0]->IsSame(page.get()));

  EXPECT_TRUE(Send("start_game_instance", "[98]"));
  EXPECT_EQ(starter->starts, 0);
  EXPECT_TRUE(Send("start_game_instance", "[" + std::to_string(token) + "]"));
  EXPECT_EQ(starter->starts, 1);
  EXPECT_FALSE(controller->CanClose()) << "its start is under way";
  starter->promise.set_value(GameStarter::StartResult());
  EXPECT_TRUE(cef_test::RunUIUntil([&]() { return controller->CanClose(); },
                                   std::chrono::seconds(10)));
  EXPECT_TRUE(page->messages().empty()) << "none of these replies";
}

}  // namespace
