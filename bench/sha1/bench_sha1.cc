// Times SHA-1 over one 256 MiB file of random bytes: our hasher with the SHA
// instructions against OpenSSL and sha1sum, and our portable engine against
// sha1sum. Each figure is the best of three runs with the file in the page
// cache. Usage: bench_sha1 [FOLDER] (default: the folder of this program);
// the file is created there and removed at the end.

#include <openssl/evp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem.hpp>

#include "shared/io/SHA1.h"

extern char** environ;

namespace {

namespace fs = boost::filesystem;

constexpr size_t kFileBytes = size_t{256} << 20;
constexpr size_t kChunkBytes = 64 * 1024;
constexpr int kRuns = 3;

// Removes the input file however the benchmark ends.
struct ScopedFile {
  fs::path path;
  ~ScopedFile() {
    boost::system::error_code ignored;
    fs::remove(path, ignored);
  }
};

bool WriteRandomFile(const fs::path& path) {
  std::ofstream out(path.string(), std::ios::binary | std::ios::trunc);
  std::mt19937_64 generator(std::random_device{}());
  std::vector<uint64_t> chunk((1 << 20) / sizeof(uint64_t));
  for (size_t written = 0; written < kFileBytes; written += 1 << 20) {
    for (uint64_t& word : chunk)
      word = generator();
    out.write(reinterpret_cast<const char*>(chunk.data()), 1 << 20);
  }
  out.close();
  return !out.fail();
}

std::string Hex(const unsigned char* bytes, unsigned size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned i = 0; i < size; ++i) {
    hex.push_back(kDigits[bytes[i] >> 4]);
    hex.push_back(kDigits[bytes[i] & 0xF]);
  }
  return hex;
}

// OpenSSL over the same buffered file stream and chunk size as our hasher.
std::string OpenSslDigest(const fs::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(
      EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || !EVP_DigestInit_ex(context.get(), EVP_sha1(), nullptr))
    return "openssl failed";
  std::vector<char> chunk(kChunkBytes);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    EVP_DigestUpdate(context.get(), chunk.data(),
                     static_cast<size_t>(in.gcount()));
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned size = 0;
  EVP_DigestFinal_ex(context.get(), digest, &size);
  return Hex(digest, size);
}

// Runs `sha1sum PATH` and returns the digest it prints.
std::string Sha1sumDigest(const fs::path& path) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0)
    return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
  std::string file = path.string();
  char program[] = "sha1sum";
  char* argv[] = {program, file.data(), nullptr};
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string output;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipe_ends[0], buffer, sizeof(buffer))) > 0)
    output.append(buffer, static_cast<size_t>(n));
  close(pipe_ends[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return "sha1sum failed";
  return output.substr(0, 40);
}

struct Contender {
  Contender(const char* name, std::function<std::string()> run)
      : name(name), run(std::move(run)) {}

  const char* name;
  std::function<std::string()> run;
  double best = 1e300;  // Seconds, the best run so far.
  std::string digest;
};

void PrintRatio(const char* bench,
                const Contender& ours,
                const Contender& peer) {
  std::printf("bench %s: time ratio %.3f vs %s (ours %.3f s, %s %.3f s)\n",
              bench, ours.best / peer.best, peer.name, ours.best, peer.name,
              peer.best);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folder =
      argc > 1 ? fs::path(argv[1])
               : fs::read_symlink("/proc/self/exe").parent_path();
  ScopedFile input{folder / "sha1-bench-input.bin"};
  if (!WriteRandomFile(input.path)) {
    std::fprintf(stderr, "cannot write %s\n", input.path.string().c_str());
    return 1;
  }

  const bool instructions = sha1_engine::HasShaInstructions();
  if (!instructions)
    std::fprintf(stderr,
                 "no SHA instructions: bench sha1 uses the portable engine\n");
  auto ours = [&input](sha1_engine::Engine engine) {
    return [&input, engine] {
      sha1_engine::SetForTesting(engine);
      return SHA1::from_file(input.path);
    };
  };
  std::vector<Contender> contenders = {
      {"ours", ours(sha1_engine::Engine::kShaInstructions)},
      {"openssl", [&input] { return OpenSslDigest(input.path); }},
      {"sha1sum", [&input] { return Sha1sumDigest(input.path); }},
      {"portable", ours(sha1_engine::Engine::kPortable)},
  };

  // Bring the file into the page cache, then take turns so that drift in
  // the machine's speed spreads over all contenders.
  SHA1::from_file(input.path);
  for (int run = 0; run < kRuns; ++run) {
    for (Contender& contender : contenders) {
      const auto start = std::chrono::steady_clock::now();
      contender.digest = contender.run();
      const std::chrono::duration<double> elapsed =
          std::chrono::steady_clock::now() - start;
      contender.best = std::min(contender.best, elapsed.count());
    }
  }
  for (const Contender& contender : contenders) {
    if (contender.digest != contenders[0].digest) {
      std::fprintf(stderr, "digests differ: %s gives %s, ours %s\n",
                   contender.name, contender.digest.c_str(),
                   contenders[0].digest.c_str());
      return 1;
    }
  }

  PrintRatio("sha1", contenders[0], contenders[1]);
  PrintRatio("sha1", contenders[0], contenders[2]);
  PrintRatio("sha1-portable", contenders[3], contenders[2]);
  return 0;
}
