// Times AssetIndex::Parse over a generated index document of 4,000 objects
// (one in ten names shares its content with an earlier one, as repeated
// sounds and textures do), read from a file in the page cache. The figure is
// the best of five runs. Usage: bench_asset_index [FOLDER] (default: the
// system's temporary folder); the document is written below FOLDER and
// removed at the end.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "shared/game/AssetIndex.h"

namespace {

namespace fs = boost::filesystem;

constexpr int kObjects = 4000;
constexpr int kRuns = 5;

// Removes the assets folder however the benchmark ends.
struct ScopedFolder {
  fs::path path;
  ~ScopedFolder() {
    boost::system::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::string RandomHash(std::mt19937_64& generator) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hash(40, '0');
  for (char& c : hash)
    c = kDigits[generator() % 16];
  return hash;
}

std::string Document() {
  std::mt19937_64 generator(20261227);
  std::vector<std::string> hashes;
  std::string json = "{\"virtual\":false,\"objects\":{";
  for (int i = 0; i < kObjects; ++i) {
    if (i > 0)
      json += ",";
    std::string hash = i % 10 == 9 ? hashes[generator() % hashes.size()]
                                   : RandomHash(generator);
    hashes.push_back(hash);
    json += "\"tessaline/sounds/block" + std::to_string(i % 97) + "/step" +
            std::to_string(i) + ".ogg\":{\"hash\":\"" + hash +
            "\",\"size\":" + std::to_string(1024 + generator() % 7168) + "}";
  }
  return json + "}}";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base =
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  ScopedFolder assets{base / fs::unique_path("bench-assets-%%%%%%%%")};
  fs::create_directories(assets.path / "indexes");
  {
    std::ofstream out((assets.path / "indexes" / "bench.json").string(),
                      std::ios::binary);
    out << Document();
    if (!out) {
      std::fprintf(stderr, "cannot write the index document below %s\n",
                   assets.path.c_str());
      return 1;
    }
  }

  double best = 0;
  size_t objects = 0;
  for (int run = 0; run < kRuns; ++run) {
    std::shared_ptr<AssetIndex> index = AssetIndex::Create("bench", nullptr);
    const auto start = std::chrono::steady_clock::now();
    boost::optional<LaunchError> error = index->Parse(assets.path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    if (error) {
      std::fprintf(stderr, "parse failed: %s %s\n", error->id.c_str(),
                   error->details.value_or("").c_str());
      return 1;
    }
    objects = index->objects.size();
    if (run == 0 || seconds < best)
      best = seconds;
  }
  std::printf("bench asset_index: parse %d objects in %.4f s\n", kObjects,
              best);
  std::fflush(stdout);
  std::fprintf(stderr, "(%zu distinct objects, best of %d runs)\n", objects,
               kRuns);
  return 0;
}
