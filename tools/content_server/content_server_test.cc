/*
 * Runs a live ContentServer and fetches from it with libcurl, then compares what the client got
 * with what the server recorded. The fixture gives each of its tests a fresh server over a
 * temporary folder holding one disk file, plus one file held in memory. Faults are set on a path
 * before that path is fetched. Tests that need connection reuse or extra curl options pass their
 * own handle to Fetch; the others use the overload that makes one per call. The TLS and port tests
 * build further servers themselves.
 */
#include "content_server.h"

#include <curl/curl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "test_support/scoped_temp_dir.h"

namespace tessaline_test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The transfer result and the HTTP status are independent: a body cut short still has status 200,
// and only `code` shows the failure. `status` stays 0 when no response arrived.
struct Fetched {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
};

// libcurl may call this many times for one body, so it appends. Returning any other count than it
// was given would make libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Fetches `url` with `handle` (reused handles reuse their connection).
Fetched Fetch(CURL* handle,
              const std::string& url,
              long timeout_ms = 5000,
              const std::string* post = nullptr) {
  Fetched result;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Collect);
  // The handle keeps this pointer after the call returns, so each reuse has to set it again, as is
  // done here.
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeout_ms);
  // With redirects followed, `status` and `body` belong to the final answer, so a redirect to an
  // existing file reads as 200.
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  if (post) {
    // libcurl does not copy this data, so `post` must live until the transfer ends. The option
    // also turns the handle into a POST handle, and a later call without `post` does not turn it
    // back.
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, post->c_str());
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, long(post->size()));
  }
  result.code = curl_easy_perform(handle);
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

// A new handle has no connection to reuse, so each call opens its own and closes it in the
// cleanup.
Fetched Fetch(const std::string& url, long timeout_ms = 5000) {
  CURL* handle = curl_easy_init();
  Fetched result = Fetch(handle, url, timeout_ms);
  curl_easy_cleanup(handle);
  return result;
}

class ContentServerTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path().string();
    // The unnamed stream is destroyed at the end of the statement, which flushes the file before
    // the server starts.
    std::ofstream(root_ + "/disk.txt") << "from disk";
    mkdir((root_ + "/folder").c_str(), 0700);
    server_ = std::make_unique<ContentServer>(root_);
    ASSERT_TRUE(server_->Start());
    server_->AddFile("/memory.bin", std::string(100000, 'm'));
  }
  // Destroys the server while the temporary folder it serves still exists.
  void TearDown() override { server_.reset(); }

  tessaline_test::ScopedTempDir temp_{"content_server_test"};
  std::string root_;
  std::unique_ptr<ContentServer> server_;
};

TEST_F(ContentServerTest, ServesFilesAndCountsRequestsOverOneConnection) {
  EXPECT_GT(server_->port(), 0);
  EXPECT_EQ(server_->BaseUrl(),
            "http://127.0.0.1:" + std::to_string(server_->port()));

  // One handle for all five fetches is what makes the connection count of 1 below meaningful.
  CURL* handle = curl_easy_init();
  Fetched disk = Fetch(handle, server_->Url("/disk.txt"));
  Fetched memory = Fetch(handle, server_->Url("/memory.bin?x=1"));
  Fetched missing = Fetch(handle, server_->Url("/nothing"));
  Fetched folder = Fetch(handle, server_->Url("/folder"));
  Fetched escape = Fetch(handle, server_->Url("/folder/../disk.txt"));
  curl_easy_cleanup(handle);

  EXPECT_EQ(disk.status, 200);
  EXPECT_EQ(disk.body, "from disk");
  EXPECT_EQ(memory.status, 200);
  EXPECT_TRUE(memory.body == std::string(100000, 'm'));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(folder.status, 404);
  // curl folds "/folder/.." itself; the raw path check is in OpenBody.
  EXPECT_EQ(escape.status, 200);

  // Two, because the folded "/folder/../disk.txt" arrives as a second request for this path.
  EXPECT_EQ(server_->RequestCount("/disk.txt"), 2);
  EXPECT_EQ(server_->RequestCount("/memory.bin"), 1);
  EXPECT_EQ(server_->Requests("/memory.bin")[0].query, "x=1");
  // Requests answered with 404 count too: 2 for the disk file and 1 each for memory, nothing and
  // folder.
  EXPECT_EQ(server_->TotalRequestCount(), 5);
  EXPECT_EQ(server_->ConnectionCount(), 1);
}

TEST_F(ContentServerTest, StatusRedirectAndBodyFaults) {
  server_->SetStatus("/error", 500, "broken");
  server_->SetRedirect("/old", "/disk.txt");
  server_->AddFile("/file", "0123456789");
  server_->SetBodyOverride("/file", "abc");
  server_->AddFile("/short", std::string(50000, 's'));
  server_->SetShortBody("/short", 1000);
  server_->AddFile("/reset", std::string(50000, 'r'));
  server_->SetResetAfter("/reset", 1000);
  server_->AddFile("/long", "exact");
  // The client stops at the declared length, so the five extra bytes must not show up in its body
  // or as an error.
  server_->SetLongBody("/long", "EXTRA");
  server_->AddFile("/chunked", std::string(30000, 'c'));
  server_->SetChunked("/chunked");
  server_->AddFile("/chunked-short", std::string(30000, 'c'));
  server_->SetChunked("/chunked-short");
  // A chunked body declares no total length; the client notices the cut because the final chunk
  // never comes.
  server_->SetShortBody("/chunked-short", 100);

  struct Case {
    const char* path;
    CURLcode code;
    long status;
    std::string body;
  } cases[] = {
      {"/error", CURLE_OK, 500, "broken"},
      {"/old", CURLE_OK, 200, "from disk"},
      {"/file", CURLE_OK, 200, "abc"},
      {"/short", CURLE_PARTIAL_FILE, 200, std::string(1000, 's')},
      {"/reset", CURLE_RECV_ERROR, 200, ""},
      {"/long", CURLE_OK, 200, "exact"},
      {"/chunked", CURLE_OK, 200, std::string(30000, 'c')},
      {"/chunked-short", CURLE_PARTIAL_FILE, 200, std::string(100, 'c')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Fetched fetched = Fetch(server_->Url(c.path));
    EXPECT_EQ(fetched.code, c.code) << curl_easy_strerror(fetched.code);
    EXPECT_EQ(fetched.status, c.status);
    // Bytes delivered before a reset depend on timing.
    if (c.code != CURLE_RECV_ERROR) {
      // Comparing inside EXPECT_TRUE keeps a failure from printing tens of thousands of
      // characters; the size is printed instead.
      EXPECT_TRUE(fetched.body == c.body) << fetched.body.size() << " bytes";
    }
  }
}

TEST_F(ContentServerTest, RecordsPostHeadersAndBody) {
  CURL* handle = curl_easy_init();
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-test");
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
  std::string body = "{\"event\":1}";
  Fetched fetched = Fetch(handle, server_->Url("/analytics"), 5000, &body);
  curl_easy_cleanup(handle);
  curl_slist_free_all(headers);

  // No file exists at this path, yet the request must be recorded in full.
  EXPECT_EQ(fetched.status, 404);
  ASSERT_EQ(server_->RequestCount("/analytics"), 1);
  RecordedRequest recorded = server_->Requests("/analytics")[0];
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.body, body);
  EXPECT_EQ(recorded.Header("content-type"), "application/x-test");
  // httplib adds this entry to the request headers itself; the record must hold only what the
  // client sent.
  EXPECT_EQ(recorded.Header("REMOTE_ADDR"), "");
}

TEST_F(ContentServerTest, StallsForAWhileOrUntilReleased) {
  server_->SetStallBeforeHeaders("/slow", milliseconds(300));
  auto start = steady_clock::now();
  Fetched slow = Fetch(server_->Url("/slow"));
  EXPECT_GE(steady_clock::now() - start, milliseconds(300));
  EXPECT_EQ(slow.status, 404);

  // A stall inside the body is seen by the client as silence after data.
  server_->SetStallInBody("/memory.bin", 10, ContentServer::kForever);
  // The stall has no end of its own, so the client's 300 ms limit ends the fetch, with the 10
  // bytes sent before the stall already received.
  Fetched timed_out = Fetch(server_->Url("/memory.bin"), 300);
  EXPECT_EQ(timed_out.code, CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(timed_out.body.size(), 10u);

  server_->SetStallBeforeHeaders("/held", ContentServer::kForever);
  auto held = std::async(std::launch::async,
                         [&] { return Fetch(server_->Url("/held")); });
  // Makes sure the request has reached the server, so the 100 ms check below watches a held
  // request and not one still connecting.
  ASSERT_TRUE(server_->WaitForRequests("/held", 1, milliseconds(5000)));
  EXPECT_EQ(held.wait_for(milliseconds(100)), std::future_status::timeout);
  server_->Release("/held");
  EXPECT_EQ(held.get().status, 404);
}

TEST_F(ContentServerTest, StopDoesNotHangOnStalledOrIdleConnections) {
  server_->SetStallBeforeHeaders("/held", ContentServer::kForever);
  server_->SetStallInBody("/memory.bin", 100, ContentServer::kForever);
  // An idle keep-alive connection as well.
  CURL* idle = curl_easy_init();
  EXPECT_EQ(Fetch(idle, server_->Url("/disk.txt")).status, 200);

  // The 20 s client limits lie far beyond the 2 s allowed for Stop, so a client giving up cannot
  // be what lets Stop return in time.
  auto held = std::async(std::launch::async,
                         [&] { return Fetch(server_->Url("/held"), 20000); });
  auto body = std::async(std::launch::async, [&] {
    return Fetch(server_->Url("/memory.bin"), 20000);
  });
  ASSERT_TRUE(server_->WaitForRequests("/held", 1, milliseconds(5000)));
  ASSERT_TRUE(server_->WaitForRequests("/memory.bin", 1, milliseconds(5000)));

  auto start = steady_clock::now();
  server_->Stop();
  EXPECT_LT(steady_clock::now() - start, milliseconds(2000));
  EXPECT_NE(held.get().code, CURLE_OK);
  EXPECT_NE(body.get().code, CURLE_OK);
  curl_easy_cleanup(idle);
  server_->Stop();  // a second stop is harmless
}

TEST_F(ContentServerTest, ServesHttpsWithItsCertificate) {
  std::string cert, key;
  ASSERT_TRUE(WriteSelfSignedCertificate(root_, &cert, &key));
  ContentServer tls;
  ASSERT_TRUE(tls.UseTls(cert, key));
  ASSERT_TRUE(tls.Start());
  tls.AddFile("/secure", "over tls");
  EXPECT_EQ(tls.BaseUrl(), "https://127.0.0.1:" + std::to_string(tls.port()));

  CURL* handle = curl_easy_init();
  // This handle does not know the self-signed certificate yet, so the handshake must fail; the
  // same fetch succeeds once the certificate is set as its own authority. Host checking stays on,
  // so the certificate must also cover 127.0.0.1.
  EXPECT_EQ(Fetch(handle, tls.Url("/secure")).code,
            CURLE_PEER_FAILED_VERIFICATION);
  curl_easy_setopt(handle, CURLOPT_CAINFO, cert.c_str());
  Fetched trusted = Fetch(handle, tls.Url("/secure"));
  curl_easy_cleanup(handle);
  EXPECT_EQ(trusted.code, CURLE_OK) << curl_easy_strerror(trusted.code);
  EXPECT_EQ(trusted.body, "over tls");
  EXPECT_FALSE(tls.UseTls(cert, key));  // too late once started
}

TEST(ContentServerPortTest, BindsAGivenPortAndRefusesATakenOne) {
  ContentServer first;
  ASSERT_TRUE(first.Start());
  ContentServer second;
  // `first` is still listening here, which keeps the port taken; a failed Start must leave port()
  // at 0.
  EXPECT_FALSE(second.Start(first.port()));
  EXPECT_EQ(second.port(), 0);
}

}  // namespace
}  // namespace tessaline_test
