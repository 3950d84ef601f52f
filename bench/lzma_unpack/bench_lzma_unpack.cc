// Times the bootstrap's LZMA unpacker against `xz -d --format=lzma` on one
// ".lzma" file of a 100 MiB payload (text-like lines, incompressible runs and
// repeats, so that the decoder meets literals, matches and long repeats), made
// by `xz --format=lzma` at the start. Each figure is the best of three runs
// with the input in the page cache, each writing a fresh output file; both
// outputs are checked against the payload. Usage: bench_lzma_unpack [FOLDER]
// (default: the system's temporary folder); the files are made in a folder of
// their own there and removed at the end.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "File.h"
#include "LogFile.h"
#include "LzmaUnpacker.h"

extern char** environ;

namespace {

namespace fs = boost::filesystem;

constexpr size_t kPayloadBytes = size_t{100} << 20;
constexpr int kRuns = 3;

// Removes the benchmark's folder however it ends.
struct ScopedFolder {
  fs::path path;
  ~ScopedFolder() {
    boost::system::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

// A small deterministic generator (xorshift64*), so that every run and every
// machine unpacks the same bytes.
struct Generator {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545F4914F6CDD1Dull;
  }
};

std::string makePayload() {
  static const char* const kWords[] = {
      "runtime", "launcher", "class",  "java",    "module", "native", "asset",
      "index",   "version",  "sound",  "texture", "stone",  "click",  "menu",
      "play",    "library",  "jar",    "zip",     "entry",  "folder", "file",
      "hash",    "bytes",    "stream", "decode",  "tiles",  "world",  "chunk"};
  constexpr size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
  Generator random;
  std::string payload;
  payload.reserve(kPayloadBytes + 4096);
  while (payload.size() < kPayloadBytes) {
    const uint64_t kind = random.next() % 16;
    if (kind < 10) {
      // A line of words and numbers.
      for (int i = 0; i < 12; ++i) {
        payload += kWords[random.next() % kWordCount];
        payload += (i % 4 == 3) ? std::to_string(random.next() % 100000) : " ";
      }
      payload += '\n';
    } else if (kind < 13) {
      // Bytes that hardly compress.
      for (int i = 0; i < 64; ++i) {
        uint64_t word = random.next();
        payload.append(reinterpret_cast<const char*>(&word), sizeof(word));
      }
    } else {
      // A repeat of something seen earlier.
      const size_t length = 256 + random.next() % 4096;
      if (payload.size() > length) {
        const size_t from = random.next() % (payload.size() - length);
        payload.append(payload, from, length);
      }
    }
  }
  payload.resize(kPayloadBytes);
  return payload;
}

// Runs `argv` with its standard input and output on the given files; returns
// its exit status, or -1 when it could not run.
int runProgram(const std::vector<std::string>& argv,
               const std::string& input,
               const std::string& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty())
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> pointers;
  for (const std::string& arg : argv)
    pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  pid_t pid = 0;
  int result = posix_spawnp(&pid, pointers[0], &actions, nullptr,
                            pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// The best wall-clock time of kRuns calls, in seconds; false when one failed.
bool bestOf(const std::function<bool()>& run, double& best) {
  best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!run())
      return false;
    const std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return true;
}

bool sameContent(const std::string& path, const std::string& expected) {
  std::ifstream in(path, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)),
                      std::istreambuf_iterator<char>());
  return content == expected;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path base =
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  ScopedFolder folder{base / fs::unique_path("bench-lzma-%%%%%%%%")};
  fs::create_directories(folder.path);
  const std::string payloadPath = (folder.path / "payload").string();
  const std::string lzmaPath = payloadPath + ".lzma";
  const std::string oursPath = (folder.path / "ours.out").string();
  const std::string xzPath = (folder.path / "xz.out").string();

  const std::string payload = makePayload();
  {
    std::ofstream out(payloadPath, std::ios::binary | std::ios::trunc);
    out.write(payload.data(), static_cast<std::streamsize>(payload.size()));
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", payloadPath.c_str());
      return 1;
    }
  }
  if (runProgram({"xz", "--format=lzma", "-6", "-c"}, payloadPath, lzmaPath) !=
      0) {
    std::fprintf(stderr, "xz --format=lzma failed\n");
    return 1;
  }
  fs::remove(payloadPath);

  LogFile log((folder.path / "log.txt").string(), false, true);
  double ours = 0;
  double xz = 0;
  const bool oursRan = bestOf(
      [&] {
        fs::remove(oursPath);
        return LzmaUnpacker::unpackFile(File(lzmaPath), File(oursPath), log);
      },
      ours);
  const bool xzRan = bestOf(
      [&] {
        fs::remove(xzPath);
        return runProgram({"xz", "-d", "--format=lzma", "-c"}, lzmaPath,
                          xzPath) == 0;
      },
      xz);
  if (!oursRan || !xzRan) {
    std::fprintf(stderr, "an unpacker failed (ours %d, xz %d)\n", oursRan,
                 xzRan);
    return 1;
  }
  if (!sameContent(oursPath, payload) || !sameContent(xzPath, payload)) {
    std::fprintf(stderr, "an output differs from the payload\n");
    return 1;
  }
  std::printf(
      "bench lzma-unpack: time ratio %.2f vs xz (ours %.2f s, xz %.2f s; "
      "%zu MiB payload, %.1f MiB packed)\n",
      ours / xz, ours, xz, kPayloadBytes >> 20,
      static_cast<double>(fs::file_size(lzmaPath)) / (1 << 20));
  return 0;
}
