// The page's usage events against a loopback endpoint, and the extraction
// request's answer before the packaged pages exist.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "RequestTestUtil.h"
#include "content_server.h"
#include "include/cef_parser.h"
#include "shared/io/Analytics.h"

namespace {

using request_test::RequestTest;

class AnalyticsRequestTest : public RequestTest {
 protected:
  void SetUp() override {
    RequestTest::SetUp();
    ASSERT_TRUE(server.Start());
    setenv("TESSALINE_ANALYTICS_URL", server.BaseUrl().c_str(), 1);
    Handler();  // reads the endpoint now
    unsetenv("TESSALINE_ANALYTICS_URL");
  }

  tessaline_test::ContentServer server;
};

TEST_F(AnalyticsRequestTest, EventsReachTheEndpointAndAreAnswered) {
  // One path is used for every event of the session.
  const std::string path =
      "/tenants/tessalineprod/routes/java/" + Handler().GetAnalytics()->uuid;
  server.AddFile(path, "", "text/plain");
  EXPECT_TRUE(Send("log_analytics_event",
                   "[0, \"press_play\", {\"version\": \"1.0\"}]"));
  std::vector<std::string> replies = Replies("analytics_callback");
  EXPECT_EQ(replies, std::vector<std::string>{"[0,true]"});
  ASSERT_EQ(server.TotalRequestCount(), 1);

  // The properties arrive as the page sent them.
  std::vector<tessaline_test::RecordedRequest> posts = server.Requests(path);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_NE(posts[0].body.find("\"version\":\"1.0\""), std::string::npos)
      << posts[0].body;
  EXPECT_NE(posts[0].body.find("press_play"), std::string::npos);

  // The endpoint refusing it is a false.
  server.SetStatus(path, 500, "no");
  EXPECT_TRUE(Send("log_analytics_event", "[1, \"startup\", {}]"));
  replies = Replies("analytics_callback", 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[1], "[1,false]");
}

// An unknown name, or properties that are no dictionary, are false at once
// and post nothing; so is every event once analytics is disabled.
TEST_F(AnalyticsRequestTest, RefusedEventsAreFalseAtOnceAndPostNothing) {
  struct Case {
    const char* arguments;
    const char* reply;
  } cases[] = {
      {"[3, \"Press_Play\", {}]", "[3,false]"},
      {"[4, \"no_such_event\", {}]", "[4,false]"},
      {"[5, \"press_play\", [1, 2]]", "[5,false]"},
      {"[6, \"press_play\", \"x\"]", "[6,false]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    page->ClearMessages();
    EXPECT_TRUE(Send("log_analytics_event", c.arguments));
    // At once: before any other thread had a chance to run.
    ASSERT_EQ(page->messages().size(), 1u);
    EXPECT_EQ(page->messages()[0].name, "analytics_callback");
    EXPECT_EQ(page->messages()[0].json, c.reply);
  }
  EXPECT_TRUE(Send("disable_analytics"));
  page->ClearMessages();
  EXPECT_TRUE(Send("log_analytics_event", "[7, \"press_play\", {}]"));
  ASSERT_EQ(page->messages().size(), 1u);
  EXPECT_EQ(page->messages()[0].json, "[7,false]");
  EXPECT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(server.TotalRequestCount(), 0);
}

// A page's flood of usage events, with the endpoint not answering yet and
// the usual limit of open files, leaves the launcher its descriptors: the
// preferences are written and read meanwhile. The events past the queue are
// false at once; once the endpoint answers, every other event gets its
// answer, each exactly once.
TEST_F(AnalyticsRequestTest, AFloodOfEventsLeavesTheLauncherItsDescriptors) {
  const std::string path =
      "/tenants/tessalineprod/routes/java/" + Handler().GetAnalytics()->uuid;
  server.AddFile(path, "", "text/plain");
  server.SetStallBeforeHeaders(path, tessaline_test::ContentServer::kForever);
  struct UsualLimit {
    UsualLimit() {
      getrlimit(RLIMIT_NOFILE, &saved);
      struct rlimit usual = saved;
      usual.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 1024);
      setrlimit(RLIMIT_NOFILE, &usual);
    }
    ~UsualLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    struct rlimit saved;
  } limit;
  const int events = 3000;
  for (int token = 0; token < events; ++token) {
    ASSERT_TRUE(Send("log_analytics_event",
                     "[" + std::to_string(token) + ", \"startup\", {}]"));
  }
  const size_t accepted =
      Analytics::kMaxBatchesInFlight + Analytics::kMaxWaitingBatches;
  EXPECT_EQ(page->MessagesNamed("analytics_callback").size(),
            events - accepted);
  ASSERT_TRUE(server.WaitForRequests(
      path, static_cast<int>(Analytics::kMaxBatchesInFlight),
      std::chrono::seconds(20)));

  EXPECT_TRUE(Send("write_preferences", "[\"{\\\"during\\\": true}\"]"));
  page->ClearMessages();
  EXPECT_TRUE(Send("read_preferences", "[9]"));
  EXPECT_EQ(Replies("read_preferences_callback"),
            std::vector<std::string>{"[9,\"\",\"{\\\"during\\\": true}\"]"});

  page->ClearMessages();
  server.Release(path);
  std::vector<std::string> replies =
      Replies("analytics_callback", static_cast<int>(accepted));
  ASSERT_EQ(replies.size(), accepted);
  std::set<std::string> distinct(replies.begin(), replies.end());
  EXPECT_EQ(distinct.size(), accepted);
  for (const std::string& reply : replies)
    EXPECT_NE(reply.find(",true]"), std::string::npos) << reply;
}

// Without the packaged pages loaded (no page was ever served here) the
// extraction answers, from its own thread, that they are not there yet.
TEST_F(RequestTest, ExtractionBeforeThePagesLoadedIsRefused) {
  EXPECT_TRUE(Send(
      "extract_file",
      "[2, \"launcher.html\", \"" + (workDir / "copy.html").string() + "\"]"));
  std::vector<cef_test::SentMessage> sent;
  EXPECT_TRUE(page->WaitForMessages(1, 10000));
  sent = page->MessagesNamed("extract_file_callback");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].thread, std::this_thread::get_id());
  CefRefPtr<CefListValue> reply = sent[0].arguments;
  ASSERT_EQ(reply->GetSize(), 3u);
  EXPECT_EQ(reply->GetInt(0), 2);
  EXPECT_FALSE(reply->GetBool(1));
  CefRefPtr<CefDictionaryValue> error = reply->GetDictionary(2);
  EXPECT_EQ(error->GetString("error").ToString(), "cant_copy_file");
  EXPECT_EQ(error->GetString("details").ToString(), "UI isn't available yet.");
  EXPECT_FALSE(boost::filesystem::exists(workDir / "copy.html"));
}

}  // namespace
