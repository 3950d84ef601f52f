/*
 * Runs the client against local HTTP servers and checks what the response holds once send() has
 * returned. The cases fall into two groups: an answer of whatever status ends the request as
 * Finished, while a broken, silent or forbidden transfer ends it as Failed. Tries and response
 * code are checked along with the status, since they show whether an attempt was repeated and
 * whether its answer was kept. Progress callbacks run on another thread, which shapes how the
 * tests share data with them.
 */
#include "HTTPRequest.h"

#include <atomic>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OneShotHttpServer.h"
#include "content_server.h"

namespace {

using tessaline_test::ContentServer;
using testing_support::OneShotHttpServer;

// Each test gets a server of its own. A fatal failure in SetUp() keeps the test body from running,
// so the tests need not check the start again.
class HTTPRequestTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  ContentServer server_;
};

// Uses the one-shot server because it keeps the raw head of the request for inspection.
TEST(HTTPRequestHeaderTest, GetSendsTheFourHeaderFields) {
  OneShotHttpServer server("{\"a\":1}");
  HTTPRequest request(server.url());
  EXPECT_EQ(HTTPResponse::Idle, request.getResponse().getStatus());
  // -100 stands for "no answer so far" and is also what remains after a failed request.
  EXPECT_EQ(-100, request.getResponse().getResponseCode());
  request.send();
  const HTTPResponse& response = request.getResponse();
  EXPECT_EQ(HTTPResponse::Finished, response.getStatus());
  EXPECT_EQ(200, response.getResponseCode());
  EXPECT_EQ(1, response.getTries());
  EXPECT_EQ("{\"a\":1}", response.getBody());

  const std::string head = server.head();
  EXPECT_EQ(0u, head.find("GET /raw HTTP/1.1\r\n")) << head;
  // The line breaks on both sides make each search match a whole header line. The Cookie field is
  // expected with an empty value even though no cookie was set.
  for (const char* field :
       {"\r\nCharset: utf-8\r\n", "\r\nUser-Agent: Tessaline/OSX\r\n",
        "\r\nContent-Type: text/plain\r\n", "\r\nCookie:\r\n"}) {
    EXPECT_NE(std::string::npos, head.find(field)) << field << " in " << head;
  }
  EXPECT_EQ("", request.getCookieDataAsString());
  EXPECT_EQ("GET", request.getVerbAsString());
}

TEST_F(HTTPRequestTest, AnyStatusCodeFinishesTheRequest) {
  const struct {
    int status;
    std::string body;
  } kCases[] = {{404, "not here"}, {500, "broken"}, {204, ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.status);
    server_.SetStatus("/s", c.status, c.body);
    HTTPRequest request(server_.Url("/s"));
    // Three tries are allowed, yet one must be enough: a 500 is an answer and is not repeated.
    request.setNumberOfDownloadTries(3);
    request.send();
    EXPECT_EQ(HTTPResponse::Finished, request.getResponse().getStatus());
    EXPECT_EQ(c.status, request.getResponse().getResponseCode());
    EXPECT_EQ(1, request.getResponse().getTries());
    EXPECT_EQ(c.body, request.getResponse().getBody());
  }
}

TEST_F(HTTPRequestTest, FailuresAreRetriedBackToBack) {
  // The URL is taken while the server still runs, so it names a port that was in use a moment ago.
  const std::string url = server_.Url("/gone");
  server_.Stop();  // Nothing listens on the port any more.
  HTTPRequest request(url);
  request.setNumberOfDownloadTries(3);
  request.send();
  EXPECT_EQ(HTTPResponse::Failed, request.getResponse().getStatus());
  EXPECT_EQ(3, request.getResponse().getTries());
  EXPECT_EQ(-100, request.getResponse().getResponseCode());
  EXPECT_EQ("", request.getResponse().getBody());
}

TEST_F(HTTPRequestTest, ZeroTriesMakesNoAttempt) {
  HTTPRequest request(server_.Url("/x"));
  request.setNumberOfDownloadTries(0);
  request.send();
  // With no attempt made, the status stays at Sending. A caller that tests only for Failed would
  // take this for something other than a failure.
  EXPECT_EQ(HTTPResponse::Sending, request.getResponse().getStatus());
  EXPECT_EQ(-100, request.getResponse().getResponseCode());
  EXPECT_EQ(0, request.getResponse().getTries());
  EXPECT_EQ(0, server_.TotalRequestCount());
}

TEST_F(HTTPRequestTest, EachAttemptStartsWithAnEmptyBody) {
  const std::string full(4000, 'x');
  server_.AddFile("/flaky", full);
  // The first attempt breaks off after 1000 of the 4000 bytes. If they were kept, the second
  // attempt would leave a body of 5000 bytes.
  server_.SetShortBody("/flaky", 1000);
  HTTPRequest request(server_.Url("/flaky"));
  request.setNumberOfDownloadTries(2);
  // The first attempt's partial body arrives, then the server mends itself.
  request.setOnProgress([this](unsigned long long, unsigned long long) {
    server_.ClearBehaviour("/flaky");
  });
  request.send();
  EXPECT_EQ(HTTPResponse::Finished, request.getResponse().getStatus());
  EXPECT_EQ(2, request.getResponse().getTries());
  EXPECT_EQ(full, request.getResponse().getBody());
}

TEST_F(HTTPRequestTest, ProgressReportsTheAnnouncedLength) {
  server_.AddFile("/sized", std::string(100000, 'a'));
  server_.AddFile("/chunked", std::string(5000, 'b'));
  server_.SetChunked("/chunked");
  server_.AddFile("/empty", "");
  const struct {
    std::string path;
    unsigned long long expected;
    unsigned long long last;
    bool called;
  } kCases[] = {
      {"/sized", 100000, 100000, true},
      {"/chunked", std::numeric_limits<unsigned long long>::max(), 5000, true},
      {"/empty", 0, 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    HTTPRequest request(server_.Url(c.path));
    // Filled on the transfer's thread and read only after send() has returned, so it needs no
    // lock.
    std::vector<std::pair<unsigned long long, unsigned long long>> calls;
    request.setOnProgress(
        [&calls](unsigned long long received, unsigned long long expected) {
          calls.emplace_back(received, expected);
        });
    request.send();
    EXPECT_EQ(HTTPResponse::Finished, request.getResponse().getStatus());
    ASSERT_EQ(c.called, !calls.empty());
    if (c.called) {
      // How the bytes are split over calls is not fixed, so only the last total is checked, while
      // the expected length must be the same in every call.
      EXPECT_EQ(c.last, calls.back().first);
      for (const auto& call : calls)
        EXPECT_EQ(c.expected, call.second);
    }
  }
}

// The bytes go to one place only: with a stream set, the response's own body stays empty.
TEST_F(HTTPRequestTest, OutputStreamReceivesTheBytes) {
  server_.AddFile("/file", "file content");
  HTTPRequest request(server_.Url("/file"));
  std::ostringstream out;
  request.setOutputStream(out);
  request.send();
  EXPECT_EQ("file content", out.str());
  EXPECT_EQ("", request.getResponse().getBody());
}

TEST_F(HTTPRequestTest, AbortEndsTheRequestWithoutAnotherAttempt) {
  server_.AddFile("/slow", std::string(10000, 's'));
  // The server sends 100 of 10000 bytes and then falls silent, which gives abort() a transfer that
  // cannot finish by itself.
  server_.SetStallInBody("/slow", 100, ContentServer::kForever);
  HTTPRequest request(server_.Url("/slow"));
  request.setNumberOfDownloadTries(3);
  // Atomic because the transfer's thread sets it while the aborting thread polls it. The wait
  // matters: an abort() that came before the attempt had begun would do nothing, and send() would
  // go on.
  std::atomic<bool> started{false};
  request.setOnProgress(
      [&started](unsigned long long, unsigned long long) { started = true; });
  std::thread aborter([&] {
    while (!started)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    request.abort();
  });
  request.send();
  // Joined before the checks, so that abort() has returned and no other thread of this test still
  // uses the request.
  aborter.join();
  EXPECT_EQ(HTTPResponse::Aborted, request.getResponse().getStatus());
  EXPECT_EQ(1, request.getResponse().getTries());
  EXPECT_EQ(1, server_.RequestCount("/slow"));
  request.abort();  // Between attempts: nothing happens.
  server_.ReleaseAll();
}

TEST_F(HTTPRequestTest, IdleTimeOutFailsTheAttempt) {
  server_.AddFile("/before-headers", "late");
  server_.SetStallBeforeHeaders("/before-headers", ContentServer::kForever);
  server_.AddFile("/in-body", std::string(1000, 'b'));
  server_.SetStallInBody("/in-body", 10, ContentServer::kForever);
  for (const char* path : {"/before-headers", "/in-body"}) {
    SCOPED_TRACE(path);
    HTTPRequest request(server_.Url(path));
    // One second replaces the much longer default. With a single try per request, each path costs
    // about one time-out.
    request.setTimeOut(1000);
    request.send();
    EXPECT_EQ(HTTPResponse::Failed, request.getResponse().getStatus());
    // In the "/in-body" case the headers and ten bytes had already arrived, yet the code is still
    // -100: a failed attempt does not leave its status code behind.
    EXPECT_EQ(-100, request.getResponse().getResponseCode());
  }
  server_.ReleaseAll();
}

// Only http targets succeed here. Other schemes fail whether they are asked for directly or
// reached through a redirect, and no content of a local file may appear in the body.
TEST_F(HTTPRequestTest, RedirectsAreFollowedWithinHttp) {
  server_.AddFile("/target", "arrived");
  server_.SetRedirect("/hop", server_.Url("/target"));
  server_.SetRedirect("/to-file", "file:///etc/hostname");
  const struct {
    std::string url;
    HTTPResponse::Status status;
    std::string body;
  } kCases[] = {
      {server_.Url("/hop"), HTTPResponse::Finished, "arrived"},
      {server_.Url("/to-file"), HTTPResponse::Failed, ""},
      {"file:///etc/hostname", HTTPResponse::Failed, ""},
      {"ftp://127.0.0.1/x", HTTPResponse::Failed, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    HTTPRequest request(c.url);
    request.send();
    EXPECT_EQ(c.status, request.getResponse().getStatus());
    EXPECT_EQ(c.body, request.getResponse().getBody());
  }
}

// The first address is plain http and is still allowed, because the setting governs redirects
// only. The count of zero shows that the target was never contacted, not merely that its answer
// was dropped.
TEST_F(HTTPRequestTest, SecureRedirectsOnlyRefusesPlainHttpTargets) {
  server_.AddFile("/target", "arrived");
  server_.SetRedirect("/hop", server_.Url("/target"));
  HTTPRequest request(server_.Url("/hop"));
  request.setAllowsInsecureRedirects(false);
  request.send();
  EXPECT_EQ(HTTPResponse::Failed, request.getResponse().getStatus());
  EXPECT_EQ("", request.getResponse().getBody());
  EXPECT_EQ(0, server_.RequestCount("/target"));
}

}  // namespace
