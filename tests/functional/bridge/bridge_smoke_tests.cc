// The renderer side exists in launcher pages: the object, a request that
// reaches the browser process, a reply that reaches the page.

#include "bridge_client.h"

namespace bridge_test {
namespace {

TEST_F(BridgeTest, ARequestAndItsReply) {
  client_->on_message = [](CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefProcessMessage> message) {
    if (message->GetName() == "get_system_info") {
      CefRefPtr<CefProcessMessage> reply = MakeMessage(
          "system_info_callback",
          "[" + std::to_string(message->GetArgumentList()->GetInt(0)) +
              ", {\"os\": \"linux\"}]");
      browser->SendProcessMessage(PID_RENDERER, reply);
    }
  };
  Open(std::string(kLauncherPages) + "bridge.html");
  EXPECT_EQ("\"object\"", Run("typeof ZOZevazuze"));
  EXPECT_EQ("\"undefined\"",
            Run("typeof ZOZevazuze.getSystemInfo(record('info'))"));
  ASSERT_TRUE(client_->WaitForMessages(1));
  EXPECT_EQ("get_system_info", client_->messages()[0].name);
  EXPECT_EQ(std::string(kLauncherPages) + "bridge.html",
            client_->messages()[0].source_url);
  WaitForScript(browser_, "recorded()",
                "\"[[\\\"info\\\",{\\\"os\\\":\\\"linux\\\"}]]\"");
}

}  // namespace
}  // namespace bridge_test
