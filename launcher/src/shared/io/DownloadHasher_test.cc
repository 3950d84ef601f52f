#include "shared/io/DownloadHasher.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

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

TEST(DownloadHasherTest, ADroppedHasherStopsItsThread) {
  std::string chunk(1 << 20, 'x');
  auto hasher = std::make_unique<DownloadHasher>();
  for (int i = 0; i < 20; ++i)
    hasher->Update(chunk.data(), chunk.size());
  hasher.reset();  // joins without a Final
}

}  // namespace
