// The URL service below CefURLRequest: how much of an answer a transfer
// holds for its owner, and the end of a transfer that curl refuses.

#include "src/net/curl_service.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "content_server.h"
#include "include/cef_task.h"
#include "include/test/cef_test_threads.h"
#include "test_support/wait_until.h"

namespace {

using cef_internal::CurlOutcome;
using cef_internal::CurlResponseInfo;
using cef_internal::CurlService;
using cef_internal::CurlTransfer;
using tessaline_test::ContentServer;
using tessaline_test::WaitUntil;

// One receive buffer and one piece of curl's, with room: what a transfer
// may hold for its owner, far below the answers of these tests.
constexpr size_t kOneChunk = 512 * 1024;

// What the hooks saw; shared with them, so that it outlives a test that
// stops early.
struct Seen {
  std::mutex mutex;
  bool taking = false;  // the owner takes what is pending
  std::string body;
  bool done = false;
  bool done_on_io = false;
  CurlOutcome outcome;
};

// A transfer of `url` whose hooks record into `seen`, taking the pending
// bytes only while seen->taking.
std::shared_ptr<CurlTransfer> MakeTransfer(const std::string& url,
                                           const std::shared_ptr<Seen>& seen) {
  auto transfer = std::make_shared<CurlTransfer>();
  curl_easy_setopt(transfer->easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(transfer->easy, CURLOPT_NOSIGNAL, 1L);
  CurlTransfer* raw = transfer.get();
  auto take = [raw, seen] {
    std::string data;
    CurlResponseInfo response;
    raw->TakePending(&data, &response);
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->body += data;
  };
  transfer->on_data = [seen, take] {
    bool taking;
    {
      std::lock_guard<std::mutex> lock(seen->mutex);
      taking = seen->taking;
    }
    if (taking)
      take();
  };
  transfer->on_done = [seen, take](const CurlOutcome& outcome) {
    take();
    std::lock_guard<std::mutex> lock(seen->mutex);
    seen->done = true;
    seen->done_on_io = CefCurrentlyOn(TID_IO);
    seen->outcome = outcome;
  };
  return transfer;
}

class CurlServiceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  // Starts `transfer` on IO; `ended_inside` tells whether its end came
  // inside the call.
  bool Start(std::shared_ptr<CurlTransfer> transfer,
             const std::shared_ptr<Seen>& seen,
             bool* ended_inside) {
    bool started = false;
    EXPECT_TRUE(cef_test::RunOnThread(TID_IO, [&] {
      started = CurlService::Get()->Start(transfer);
      std::lock_guard<std::mutex> lock(seen->mutex);
      *ended_inside = seen->done;
    }));
    return started;
  }

  static bool Done(const std::shared_ptr<Seen>& seen) {
    return WaitUntil([&] {
      std::lock_guard<std::mutex> lock(seen->mutex);
      return seen->done;
    });
  }

  cef_test::ScopedBrowserThreads threads_;
  ContentServer server_;
};

// An owner that takes nothing for a while (it is busy, or on another thread
// whose tasks wait) leaves its transfer paused with about one chunk read for
// it, however long the answer; once it takes the bytes, the rest follows
// whole and in order.
TEST_F(CurlServiceTest, AnOwnerThatFallsBehindHasAtMostOneChunkReadForIt) {
  std::string content(16 * 1024 * 1024, '\0');
  for (size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i * 13 + i / 65536);
  server_.AddFile("/large", content);
  auto seen = std::make_shared<Seen>();
  std::shared_ptr<CurlTransfer> transfer =
      MakeTransfer(server_.Url("/large"), seen);
  bool ended_inside = true;
  ASSERT_TRUE(Start(transfer, seen, &ended_inside));

  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard<std::mutex> lock(transfer->mutex);
    return transfer->paused;
  }));
  {
    std::lock_guard<std::mutex> lock(transfer->mutex);
    EXPECT_GE(transfer->pending.size(), CurlTransfer::kMaxPending);
    EXPECT_LT(transfer->pending.size(), kOneChunk);
  }

  ASSERT_TRUE(cef_test::RunOnThread(TID_IO, [&] {
    {
      std::lock_guard<std::mutex> lock(seen->mutex);
      seen->taking = true;
    }
    transfer->on_data();
  }));
  ASSERT_TRUE(Done(seen));
  std::lock_guard<std::mutex> lock(seen->mutex);
  EXPECT_EQ(seen->outcome.code, CURLE_OK) << seen->outcome.message;
  EXPECT_EQ(seen->body.size(), content.size());
  EXPECT_TRUE(seen->body == content);
}

// A transfer that the multi handle will not take (here its handle is
// already another's) still ends once, on IO, after Start has returned, as a
// failure its owner reports; nothing is sent, and the service goes on.
TEST_F(CurlServiceTest, ATransferThatCannotBeAddedEndsWithAFailure) {
  server_.AddFile("/file", "the file");
  auto refused_seen = std::make_shared<Seen>();
  std::shared_ptr<CurlTransfer> refused =
      MakeTransfer(server_.Url("/file"), refused_seen);
  CURLM* other = curl_multi_init();
  ASSERT_EQ(curl_multi_add_handle(other, refused->easy), CURLM_OK);

  bool ended_inside = true;
  EXPECT_TRUE(Start(refused, refused_seen, &ended_inside));
  EXPECT_FALSE(ended_inside);
  ASSERT_TRUE(Done(refused_seen));
  {
    std::lock_guard<std::mutex> lock(refused_seen->mutex);
    EXPECT_TRUE(refused_seen->done_on_io);
    EXPECT_NE(refused_seen->outcome.code, CURLE_OK);
    EXPECT_EQ(cef_internal::CurlErrorToCefError(refused_seen->outcome,
                                                CurlResponseInfo()),
              ERR_UNEXPECTED);
    EXPECT_FALSE(refused_seen->outcome.message.empty());
  }
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  // The handle was cleaned up, which took it out of the other multi handle.
  curl_multi_cleanup(other);
  EXPECT_EQ(server_.TotalRequestCount(), 0);

  auto next_seen = std::make_shared<Seen>();
  next_seen->taking = true;
  EXPECT_TRUE(Start(MakeTransfer(server_.Url("/file"), next_seen), next_seen,
                    &ended_inside));
  ASSERT_TRUE(Done(next_seen));
  std::lock_guard<std::mutex> lock(next_seen->mutex);
  EXPECT_EQ(next_seen->outcome.code, CURLE_OK);
  EXPECT_EQ(next_seen->body, "the file");
}

}  // namespace
