#include "shared/io/DownloadHasher.h"

#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "test_support/wait_until.h"

namespace {

// The threads of this process.
size_t ThreadCount() {
  namespace fs = boost::filesystem;
  return std::distance(fs::directory_iterator("/proc/self/task"),
                       fs::directory_iterator());
}

// Whatever the sizes and however far the hashing thread falls behind, the
// digest is that of the bytes fed, in order.
TEST(DownloadHasherTest, GivesTheDigestOfEverythingFed) {
  std::string data(2 * DownloadHasher::kMaxQueued + 12345, '\0');
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<char>((i * 131) ^ (i >> 13));
  struct Case {
    const char* name;
    size_t size;
    size_t chunk;
  } cases[] = {
      {"empty", 0, 1},
      {"inline only", DownloadHasher::kInlineBytes, 4096},
      {"just past inline", DownloadHasher::kInlineBytes + 1, 4096},
      {"more than the queue holds", data.size(), 16384},
      {"one huge chunk", data.size(), data.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = data.substr(0, c.size);
    DownloadHasher hasher;
    for (size_t at = 0; at < input.size(); at += c.chunk) {
      std::string piece = input.substr(at, c.chunk);
      hasher.Update(piece.data(), piece.size());
    }
    EXPECT_EQ(SHA1::from_string(input), hasher.Final());
  }
}

// A hasher dropped while its thread still has work (a failed download)
// ends that thread instead of waiting for a Final that never comes.
TEST(DownloadHasherTest, ADroppedHasherStopsItsThread) {
  // A thread started and joined first, so that threads a runtime starts
  // with the process's first thread (ThreadSanitizer's) count in `before`.
  std::thread([] {}).join();
  const size_t before = ThreadCount();
  auto hasher = std::make_shared<std::unique_ptr<DownloadHasher>>(
      std::make_unique<DownloadHasher>());
  std::string chunk(1 << 20, 'x');
  for (int i = 0; i < 20; ++i)
    (*hasher)->Update(chunk.data(), chunk.size());
  EXPECT_EQ(before + 1, ThreadCount()) << "the hashing thread runs";

  // Dropped on a thread of its own, so that a destructor that never
  // returns fails the test instead of hanging it.
  auto dropped = std::make_shared<std::promise<void>>();
  std::future<void> done = dropped->get_future();
  std::thread([hasher, dropped] {
    hasher->reset();
    dropped->set_value();
  }).detach();
  ASSERT_EQ(std::future_status::ready,
            done.wait_for(tessaline_test::kDefaultWait))
      << "dropping the hasher did not return";
  EXPECT_TRUE(tessaline_test::WaitUntil([before] {
    return ThreadCount() == before;
  })) << ThreadCount()
      << " threads, " << before << " before";
}

}  // namespace
