// Contract of CefURLRequest against a real HTTP server on loopback.

#include "include/cef_urlrequest.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "content_server.h"
#include "include/cef_task.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_threads.h"
#include "include/test/cef_test_urlrequest.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/wait_until.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;
using tessaline_test::ContentServer;

// Runs `function` on IO and waits for it.
template <typename T>
T OnIO(std::function<T()> function) {
  std::promise<T> result;
  EXPECT_TRUE(
      cef_test::PostFunction(TID_IO, [&] { result.set_value(function()); }));
  return result.get_future().get();
}

// Records every callback; checks that each runs on `thread` (IO unless a
// test says otherwise).
class RecordingClient : public CefURLRequestClient {
 public:
  // Called inside OnDownloadData, after the chunk is recorded.
  std::function<void(CefRefPtr<CefURLRequest>)> on_data;
  CefThreadId thread = TID_IO;

  bool WaitForCompletion(milliseconds timeout = milliseconds(10000)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_.wait_for(lock, timeout, [&] { return completions_ > 0; });
  }

  // CefURLRequestClient methods:
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    std::lock_guard<std::mutex> lock(mutex_);
    off_thread_ |= !CefCurrentlyOn(thread);
    ++completions_;
    status_ = request->GetRequestStatus();
    error_ = request->GetRequestError();
    url_ = request->GetRequest()->GetURL().ToString();
    if (CefRefPtr<CefResponse> response = request->GetResponse()) {
      http_status_ = response->GetStatus();
      status_text_ = response->GetStatusText().ToString();
      mime_type_ = response->GetMimeType().ToString();
    }
    done_.notify_all();
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>,
                        int64 current,
                        int64 total) override {
    std::lock_guard<std::mutex> lock(mutex_);
    off_thread_ |= !CefCurrentlyOn(thread);
    uploads_.emplace_back(current, total);
  }
  void OnDownloadProgress(CefRefPtr<CefURLRequest>,
                          int64 current,
                          int64 total) override {
    std::lock_guard<std::mutex> lock(mutex_);
    off_thread_ |= !CefCurrentlyOn(thread);
    after_completion_ |= completions_ > 0;
    progress_.emplace_back(current, total);
  }
  void OnDownloadData(CefRefPtr<CefURLRequest> request,
                      const void* data,
                      size_t length) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      off_thread_ |= !CefCurrentlyOn(thread);
      after_completion_ |= completions_ > 0;
      empty_chunk_ |= length == 0;
      body_.append(static_cast<const char*>(data), length);
      ++chunks_;
      largest_chunk_ = std::max(largest_chunk_, length);
    }
    if (on_data)
      on_data(request);
  }
  bool GetAuthCredentials(bool,
                          const CefString&,
                          int,
                          const CefString&,
                          const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }

  std::mutex mutex_;
  std::condition_variable done_;
  int completions_ = 0;
  bool off_thread_ = false;
  bool after_completion_ = false;
  bool empty_chunk_ = false;
  int chunks_ = 0;
  size_t largest_chunk_ = 0;
  cef_urlrequest_status_t status_ = UR_UNKNOWN;
  cef_errorcode_t error_ = ERR_NONE;
  std::string url_;
  int http_status_ = 0;
  std::string status_text_;
  std::string mime_type_;
  std::string body_;
  std::vector<std::pair<int64, int64>> progress_;
  std::vector<std::pair<int64, int64>> uploads_;

 private:
  IMPLEMENT_REFCOUNTING(RecordingClient);
};

class URLRequestTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  CefRefPtr<CefRequest> MakeRequest(const std::string& url,
                                    const std::string& method = "GET") {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(url);
    request->SetMethod(method);
    return request;
  }
  // Creates the request on IO, as the launcher does.
  CefRefPtr<CefURLRequest> Start(CefRefPtr<CefRequest> request,
                                 CefRefPtr<CefURLRequestClient> client) {
    return OnIO<CefRefPtr<CefURLRequest>>(
        [&] { return CefURLRequest::Create(request, client, nullptr); });
  }
  // Fetches `url` and waits for the end; checks the rules every request
  // keeps.
  CefRefPtr<RecordingClient> Fetch(const std::string& url) {
    CefRefPtr<RecordingClient> client = new RecordingClient;
    CefRefPtr<CefURLRequest> request = Start(MakeRequest(url), client.get());
    EXPECT_TRUE(request);
    EXPECT_TRUE(client->WaitForCompletion());
    // Nothing more may follow the completion.
    EXPECT_TRUE(cef_test::FlushThread(TID_IO));
    CheckRules(client.get());
    return client;
  }
  static void CheckRules(RecordingClient* client) {
    std::lock_guard<std::mutex> lock(client->mutex_);
    EXPECT_EQ(client->completions_, 1);
    EXPECT_FALSE(client->off_thread_);
    EXPECT_FALSE(client->after_completion_);
    EXPECT_FALSE(client->empty_chunk_);
    int64 last = 0;
    for (const auto& [current, total] : client->progress_) {
      EXPECT_GT(current, last);
      last = current;
    }
  }

  cef_test::ScopedBrowserThreads threads_;
  ContentServer server_;
};

TEST_F(URLRequestTest, CompleteResponsesSucceedWithTheirBodies) {
  server_.AddFile("/ok", "the body", "text/plain; charset=utf-8");
  server_.SetStatus("/error", 500, "server trouble");
  server_.SetStatus("/choices", 300, "pick one");
  server_.SetStatus("/created", 201, "");
  server_.AddFile("/empty", "");
  server_.SetRedirect("/moved", "/ok", 301);
  server_.SetRedirect("/twice", server_.Url("/moved"), 302);
  server_.AddFile("/a file \xc3\xa4.txt", "spaced");
  server_.AddFile("/chunked", std::string(100000, 'c'));
  server_.SetChunked("/chunked");

  struct Case {
    const char* path;
    int status;
    const char* text;
    std::string body;
    int64 total;  // as reported with the progress
  } cases[] = {
      {"/ok", 200, "OK", "the body", 8},
      {"/missing", 404, "Not Found", "Not Found", 9},
      {"/error", 500, "Internal Server Error", "server trouble", 14},
      {"/choices", 300, "Multiple Choice", "pick one", 8},
      {"/created", 201, "Created", "", 0},
      {"/empty", 200, "OK", "", 0},
      {"/moved", 200, "OK", "the body", 8},
      {"/twice", 200, "OK", "the body", 8},
      {"/chunked", 200, "OK", std::string(100000, 'c'), -1},
      // Sent percent-encoded, as a browser would.
      {"/a file \xc3\xa4.txt", 200, "OK", "spaced", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CefRefPtr<RecordingClient> client = Fetch(server_.Url(c.path));
    EXPECT_EQ(client->status_, UR_SUCCESS);
    EXPECT_EQ(client->error_, ERR_NONE);
    EXPECT_EQ(client->http_status_, c.status);
    EXPECT_EQ(client->status_text_, c.text);
    EXPECT_TRUE(client->body_ == c.body) << client->body_.size() << " bytes";
    // The request keeps its original URL after redirects.
    EXPECT_EQ(client->url_, server_.Url(c.path));
    if (c.body.empty()) {
      EXPECT_EQ(client->chunks_, 0);
      EXPECT_TRUE(client->progress_.empty());
    } else {
      ASSERT_FALSE(client->progress_.empty());
      EXPECT_EQ(client->progress_.back().first,
                static_cast<int64>(c.body.size()));
      EXPECT_EQ(client->progress_.back().second, c.total);
    }
  }
  EXPECT_EQ(Fetch(server_.Url("/ok"))->mime_type_, "text/plain");
}

TEST_F(URLRequestTest, TransportFailuresMapToErrorCodes) {
  cef_test::ScopedURLRequestTimeouts timeouts(milliseconds(2000),
                                              milliseconds(1000));
  server_.AddFile("/short", std::string(50000, 's'));
  server_.SetShortBody("/short", 20000);
  server_.AddFile("/reset", std::string(50000, 'r'));
  server_.SetResetAfter("/reset", 20000);
  server_.AddFile("/chunked-short", std::string(50000, 'c'));
  server_.SetChunked("/chunked-short");
  server_.SetShortBody("/chunked-short", 20000);
  server_.SetRedirect("/to-ftp", "ftp://127.0.0.1/file");
  server_.SetRedirect("/loop", "/loop");
  // 1xx answers are interim in HTTP/1.1; a body after one is no response.
  server_.SetStatus("/interim", 199, "not a status line");
  server_.SetStallBeforeHeaders("/stall", ContentServer::kForever);
  server_.AddFile("/stall-body", std::string(50000, 'b'));
  server_.SetStallInBody("/stall-body", 1000, ContentServer::kForever);

  // A port with nothing listening.
  int refused_port;
  {
    ContentServer closed;
    ASSERT_TRUE(closed.Start());
    refused_port = closed.port();
  }

  struct Case {
    std::string url;
    cef_errorcode_t error;
  } cases[] = {
      {server_.Url("/short"), ERR_CONNECTION_CLOSED},
      {server_.Url("/reset"), ERR_CONNECTION_RESET},
      {server_.Url("/chunked-short"), ERR_CONNECTION_CLOSED},
      {server_.Url("/to-ftp"), ERR_UNSAFE_REDIRECT},
      {server_.Url("/loop"), ERR_TOO_MANY_REDIRECTS},
      {server_.Url("/interim"), ERR_INVALID_RESPONSE},
      {server_.Url("/stall"), ERR_TIMED_OUT},
      {server_.Url("/stall-body"), ERR_TIMED_OUT},
      {"http://127.0.0.1:" + std::to_string(refused_port) + "/x",
       ERR_CONNECTION_REFUSED},
      {"http://name.invalid/x", ERR_NAME_NOT_RESOLVED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto start = steady_clock::now();
    CefRefPtr<RecordingClient> client = Fetch(c.url);
    EXPECT_EQ(client->status_, UR_FAILED);
    EXPECT_EQ(client->error_, c.error);
    EXPECT_LT(steady_clock::now() - start, seconds(3));
  }
  server_.ReleaseAll();
}

TEST_F(URLRequestTest, TlsIsAlwaysVerified) {
  tessaline_test::ScopedTempDir folder("urlrequest_tls");
  std::string cert, key;
  ASSERT_TRUE(tessaline_test::WriteSelfSignedCertificate(folder.path().string(),
                                                         &cert, &key));
  ContentServer tls;
  ASSERT_TRUE(tls.UseTls(cert, key));
  ASSERT_TRUE(tls.Start());
  tls.AddFile("/secure", "over tls");

  struct Case {
    std::string url;
    cef_errorcode_t error;
  } cases[] = {
      // A certificate no authority vouches for is refused.
      {tls.Url("/secure"), ERR_CERT_AUTHORITY_INVALID},
      // TLS to a plain server, and plain HTTP to a TLS server.
      {"https://127.0.0.1:" + std::to_string(server_.port()) + "/x",
       ERR_SSL_PROTOCOL_ERROR},
      {"http://127.0.0.1:" + std::to_string(tls.port()) + "/secure",
       ERR_EMPTY_RESPONSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    CefRefPtr<RecordingClient> client = Fetch(c.url);
    EXPECT_EQ(client->status_, UR_FAILED);
    EXPECT_EQ(client->error_, c.error);
    EXPECT_TRUE(client->body_.empty());
  }
  EXPECT_EQ(tls.RequestCount("/secure"), 0);
  tls.Stop();
}

TEST_F(URLRequestTest, UnstartableRequestsGiveNothingAndNeverCallTheClient) {
  const char* urls[] = {"http://127.0.0.1/a\nb",
                        "",
                        "ftp://127.0.0.1/file",
                        "file:///etc/hostname",
                        "not a url",
                        "data:text/plain,x",
                        "http://"};
  cef_test::ScopedLogCapture capture;
  for (const char* url : urls) {
    SCOPED_TRACE(url);
    CefRefPtr<RecordingClient> client = new RecordingClient;
    EXPECT_FALSE(Start(MakeRequest(url), client.get()));
    EXPECT_TRUE(cef_test::FlushThread(TID_IO));
    EXPECT_EQ(client->completions_, 0);
    EXPECT_TRUE(client->HasOneRef());  // released by the stand-in
  }

  // A thread without a task queue cannot receive the callbacks.
  CefRefPtr<RecordingClient> client = new RecordingClient;
  CefRefPtr<CefRequest> request = MakeRequest(server_.Url("/x"));
  std::thread([&] {
    EXPECT_FALSE(CefURLRequest::Create(request, client.get(), nullptr));
  }).join();
  EXPECT_EQ(server_.TotalRequestCount(), 0);
}

TEST_F(URLRequestTest, CancelInsideADataCallbackEndsOnceWithoutMoreData) {
  server_.AddFile("/big", std::string(4 * 1024 * 1024, 'b'));
  server_.SetStallInBody("/big", 100000, milliseconds(200));
  CefRefPtr<RecordingClient> client = new RecordingClient;
  int cancels = 0;
  client->on_data = [&](CefRefPtr<CefURLRequest> request) {
    ++cancels;
    request->Cancel();
    request->Cancel();  // a second cancel changes nothing
    EXPECT_EQ(request->GetRequestStatus(), UR_CANCELED);
  };
  CefRefPtr<CefURLRequest> request =
      Start(MakeRequest(server_.Url("/big")), client.get());
  ASSERT_TRUE(request);
  ASSERT_TRUE(client->WaitForCompletion());
  std::this_thread::sleep_for(milliseconds(400));  // past the stall
  EXPECT_TRUE(cef_test::FlushThread(TID_IO));
  CheckRules(client.get());
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(client->chunks_, 1);
  EXPECT_TRUE(client->progress_.empty());
  EXPECT_EQ(client->status_, UR_CANCELED);
  EXPECT_EQ(client->error_, ERR_ABORTED);

  // The service goes on serving.
  server_.AddFile("/after", "after");
  EXPECT_EQ(Fetch(server_.Url("/after"))->body_, "after");
}

TEST_F(URLRequestTest, CancelFromAnotherThreadCompletesOnTheCreatingThread) {
  server_.SetStallBeforeHeaders("/held", ContentServer::kForever);
  CefRefPtr<RecordingClient> client = new RecordingClient;
  CefRefPtr<CefURLRequest> request =
      Start(MakeRequest(server_.Url("/held")), client.get());
  ASSERT_TRUE(request);
  ASSERT_TRUE(server_.WaitForRequests("/held", 1, seconds(5)));
  EXPECT_EQ(request->GetRequestStatus(), UR_IO_PENDING);
  request->Cancel();  // from the test's thread
  ASSERT_TRUE(client->WaitForCompletion());
  EXPECT_TRUE(cef_test::FlushThread(TID_IO));
  CheckRules(client.get());
  EXPECT_EQ(client->status_, UR_CANCELED);
  server_.ReleaseAll();
}

TEST_F(URLRequestTest, PostSendsBodyAndHeadersAsGiven) {
  const std::string type =
      "application/xv-quorvel.v3+json;type=eventbatch;charset=utf-8";
  const std::string body = "{\"events\":[1,2,3]}";
  CefRefPtr<CefRequest> request = MakeRequest(server_.Url("/events"), "POST");
  CefRequest::HeaderMap headers;
  headers.emplace("Content-Type", type);
  request->SetHeaderMap(headers);
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  element->SetToBytes(body.size(), body.data());
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  post_data->AddElement(element);
  request->SetPostData(post_data);

  CefRefPtr<RecordingClient> client = new RecordingClient;
  ASSERT_TRUE(Start(request, client.get()));
  ASSERT_TRUE(client->WaitForCompletion());
  EXPECT_TRUE(cef_test::FlushThread(TID_IO));
  CheckRules(client.get());
  EXPECT_EQ(client->status_, UR_SUCCESS);
  ASSERT_FALSE(client->uploads_.empty());
  EXPECT_EQ(client->uploads_.back(),
            std::make_pair(int64(body.size()), int64(body.size())));

  ASSERT_EQ(server_.RequestCount("/events"), 1);
  tessaline_test::RecordedRequest recorded = server_.Requests("/events")[0];
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.body, body);
  EXPECT_EQ(recorded.Header("Content-Type"), type);
  EXPECT_EQ(recorded.Header("Expect"), "");

  // Handed to the load, the request became read-only.
  EXPECT_TRUE(request->IsReadOnly());
  EXPECT_TRUE(post_data->IsReadOnly());
  request->SetURL("http://elsewhere/");
  EXPECT_EQ(request->GetURL().ToString(), server_.Url("/events"));
}

TEST_F(URLRequestTest, SequentialRequestsShareOneConnection) {
  for (int i = 0; i < 20; ++i)
    server_.AddFile("/f" + std::to_string(i), std::string(1000 + i, 'x'));
  for (int i = 0; i < 20; ++i) {
    CefRefPtr<RecordingClient> client =
        Fetch(server_.Url("/f" + std::to_string(i)));
    EXPECT_EQ(client->body_.size(), size_t(1000 + i));
  }
  EXPECT_EQ(server_.TotalRequestCount(), 20);
  EXPECT_EQ(server_.ConnectionCount(), 1);
}

// Requests that start the next from their completion, several at a time,
// as a queue of uploads does: curl may hand a finished request's connection
// to the next before that finish is read, and the answer then waiting on it
// is the next request's own. Every connection stays in use, and none is
// taken for one that spoke out of turn.
TEST_F(URLRequestTest, RequestsStartedFromCompletionsKeepTheirConnections) {
  constexpr int kChains = 4;
  constexpr int kRequestsPerChain = 60;
  server_.AddFile("/event", "");
  struct Chain : public RecordingClient {
    std::function<CefRefPtr<CefRequest>()> next;
    int left = 0;
    std::atomic<int>* failures = nullptr;
    std::atomic<int>* ended = nullptr;
    void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
      if (request->GetRequestStatus() != UR_SUCCESS)
        ++*failures;
      if (--left > 0) {
        CefURLRequest::Create(next(), this, nullptr);
      } else {
        ++*ended;
      }
    }
  };
  std::atomic<int> failures{0}, ended{0};
  std::vector<CefRefPtr<Chain>> chains;
  for (int i = 0; i < kChains; ++i) {
    CefRefPtr<Chain> chain = new Chain;
    chain->next = [this] { return MakeRequest(server_.Url("/event"), "POST"); };
    chain->left = kRequestsPerChain;
    chain->failures = &failures;
    chain->ended = &ended;
    chains.push_back(chain);
  }
  cef_test::ScopedLogCapture log;
  OnIO<bool>([&] {
    for (auto& chain : chains)
      CefURLRequest::Create(MakeRequest(server_.Url("/event"), "POST"),
                            chain.get(), nullptr);
    return true;
  });
  ASSERT_TRUE(
      tessaline_test::WaitUntil([&] { return ended == kChains; }, seconds(60)));
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(server_.TotalRequestCount(), kChains * kRequestsPerChain);
  EXPECT_LE(server_.ConnectionCount(), kChains);
  EXPECT_FALSE(log.Contains("bytes past the end"));
}

// Bytes past a response's Content-Length belong to no response: the
// connection that carried them is not used again, so the next request gets
// its own answer instead of reading them as one.
TEST_F(URLRequestTest, BytesPastTheLengthDoNotSpoilTheNextRequest) {
  server_.AddFile("/long", "12345");
  server_.SetLongBody("/long", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n");
  server_.AddFile("/next", "the next body");
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CefRefPtr<RecordingClient> first = Fetch(server_.Url("/long"));
    EXPECT_EQ(first->status_, UR_SUCCESS);
    EXPECT_EQ(first->body_, "12345");
    // Bytes that come after the next request has gone out cannot be told
    // from its answer; these are on their way before it.
    ASSERT_TRUE(server_.WaitForExtrasSent(i + 1, seconds(5)));
    CefRefPtr<RecordingClient> next = Fetch(server_.Url("/next"));
    EXPECT_EQ(next->status_, UR_SUCCESS);
    EXPECT_EQ(next->error_, ERR_NONE);
    EXPECT_EQ(next->body_, "the next body");
  }
}

// The transfers run on IO; a request made on another browser thread still
// hears of everything on that thread.
TEST_F(URLRequestTest, ARequestMadeOffIOCallsBackOnItsOwnThread) {
  server_.AddFile("/file", "made on FILE");
  CefRefPtr<RecordingClient> client = new RecordingClient;
  client->thread = TID_FILE;
  CefRefPtr<CefURLRequest> request;
  ASSERT_TRUE(cef_test::RunOnThread(TID_FILE, [&] {
    request = CefURLRequest::Create(MakeRequest(server_.Url("/file")),
                                    client.get(), nullptr);
  }));
  ASSERT_TRUE(request);
  ASSERT_TRUE(client->WaitForCompletion());
  EXPECT_TRUE(cef_test::FlushThread(TID_FILE));
  CheckRules(client.get());
  EXPECT_EQ(client->status_, UR_SUCCESS);
  EXPECT_EQ(client->body_, "made on FILE");
}

// A slow client, on IO or on a thread of its own, gets the whole body in
// order, in chunks of at most about one receive buffer: the transfer waits
// for it rather than read ahead of it.
TEST_F(URLRequestTest, LargeBodyArrivesWholeAndInOrder) {
  std::string content(16 * 1024 * 1024, '\0');
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i * 7 + i / 4096);
  server_.AddFile("/large", content);
  for (CefThreadId thread : {TID_IO, TID_FILE}) {
    SCOPED_TRACE(thread);
    CefRefPtr<RecordingClient> client = new RecordingClient;
    client->thread = thread;
    client->on_data = [](CefRefPtr<CefURLRequest>) {
      std::this_thread::sleep_for(milliseconds(2));
    };
    CefRefPtr<CefURLRequest> request;
    ASSERT_TRUE(cef_test::RunOnThread(thread, [&] {
      request = CefURLRequest::Create(MakeRequest(server_.Url("/large")),
                                      client.get(), nullptr);
    }));
    ASSERT_TRUE(request);
    ASSERT_TRUE(client->WaitForCompletion(seconds(30)));
    EXPECT_TRUE(cef_test::FlushThread(thread));
    CheckRules(client.get());
    EXPECT_EQ(client->status_, UR_SUCCESS);
    EXPECT_TRUE(client->body_ == content);
    EXPECT_EQ(client->progress_.back(),
              std::make_pair(int64(content.size()), int64(content.size())));
    // One receive buffer and one piece of curl's, with room.
    EXPECT_LT(client->largest_chunk_, size_t(512 * 1024));
  }
}

// The browser threads stop while a request waits for its answer: it ends
// there, its client is let go without a completion (its thread is gone),
// and requests of the threads started next are served as before.
TEST(URLRequestThreadsTest, ARequestUnderWayEndsWithItsThreads) {
  ContentServer server;
  ASSERT_TRUE(server.Start());
  server.SetStallBeforeHeaders("/held", ContentServer::kForever);
  server.AddFile("/next", "next");
  CefRefPtr<RecordingClient> held = new RecordingClient;
  {
    cef_test::ScopedBrowserThreads threads;
    CefRefPtr<CefURLRequest> request = OnIO<CefRefPtr<CefURLRequest>>([&] {
      CefRefPtr<CefRequest> made = CefRequest::Create();
      made->SetURL(server.Url("/held"));
      return CefURLRequest::Create(made, held.get(), nullptr);
    });
    ASSERT_TRUE(request);
    ASSERT_TRUE(server.WaitForRequests("/held", 1, seconds(5)));
  }
  EXPECT_EQ(held->completions_, 0);
  EXPECT_TRUE(held->HasOneRef());
  server.ReleaseAll();

  cef_test::ScopedBrowserThreads threads;
  CefRefPtr<RecordingClient> next = new RecordingClient;
  ASSERT_TRUE(OnIO<CefRefPtr<CefURLRequest>>([&] {
    CefRefPtr<CefRequest> made = CefRequest::Create();
    made->SetURL(server.Url("/next"));
    return CefURLRequest::Create(made, next.get(), nullptr);
  }));
  ASSERT_TRUE(next->WaitForCompletion());
  EXPECT_EQ(next->status_, UR_SUCCESS);
  EXPECT_EQ(next->body_, "next");
}

TEST(RequestTest, IdentifiersAreUniqueAndHeadersCopied) {
  CefRefPtr<CefRequest> a = CefRequest::Create();
  CefRefPtr<CefRequest> b = CefRequest::Create();
  EXPECT_NE(a->GetIdentifier(), b->GetIdentifier());
  EXPECT_NE(a->GetIdentifier(), 0u);
  EXPECT_EQ(a->GetMethod().ToString(), "GET");
  EXPECT_FALSE(a->IsReadOnly());

  CefRequest::HeaderMap headers;
  headers.emplace("X-One", "1");
  headers.emplace("X-One", "2");
  a->SetHeaderMap(headers);
  headers.clear();
  a->GetHeaderMap(headers);
  EXPECT_EQ(headers.size(), 2u);

  char bytes[] = "abc";
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  element->SetToBytes(3, bytes);
  bytes[0] = 'X';
  char out[4] = {};
  EXPECT_EQ(element->GetType(), PDE_TYPE_BYTES);
  EXPECT_EQ(element->GetBytes(sizeof(out), out), 3u);
  EXPECT_STREQ(out, "abc");
  CefRefPtr<CefPostData> data = CefPostData::Create();
  EXPECT_TRUE(data->AddElement(element));
  EXPECT_FALSE(data->AddElement(element));
  EXPECT_EQ(data->GetElementCount(), 1u);

  CefRefPtr<CefResponse> response = CefResponse::Create();
  CefResponse::HeaderMap response_headers;
  response_headers.emplace("Content-Length", "5");
  response->SetHeaderMap(response_headers);
  EXPECT_EQ(response->GetHeader("content-length").ToString(), "5");
  EXPECT_EQ(response->GetHeader("missing").ToString(), "");
}

}  // namespace
