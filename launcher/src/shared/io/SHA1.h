// SHA-1 message digests (FIPS 180) of strings and files, as 40 lower-case
// hexadecimal digits. Shared by the launcher library and the bootstrap.

#ifndef LAUNCHER_SRC_SHARED_IO_SHA1_H_
#define LAUNCHER_SRC_SHARED_IO_SHA1_H_

#include <cstdint>
#include <iosfwd>
#include <string>

#include <boost/filesystem/path.hpp>

// An incremental SHA-1 hasher. One thread uses an object at a time; the static
// helpers and sha1() use hashers of their own and may run on many threads.
class SHA1 {
 public:
  SHA1();

  // Feeds the bytes of |s|.
  void update(const std::string& s);
  // Feeds everything |is| delivers until it stops delivering (fail or bad).
  void update(std::istream& is);
  // Finishes the digest, returns its 40 lower-case hexadecimal digits and
  // resets the hasher for a new message.
  std::string final();

  static std::string from_string(const std::string& s);
  // Hashes the bytes of the file at |path|. A file that cannot be opened or
  // read gives the digest of empty input: callers that must tell a missing
  // file from an empty one check the file first.
  static std::string from_file(const boost::filesystem::path& path);

 private:
  static constexpr size_t kBlockInts = 16;
  static constexpr size_t kBlockBytes = kBlockInts * 4;

  void reset();
  // One compression of |block| into |hash|; counts the block.
  void transform(const uint32_t block[kBlockInts]);
  // Compresses |count| whole blocks read straight from |data|.
  void transformBytes(const unsigned char* data, size_t count);
  // Appends |size| bytes, compressing every block completed.
  void append(const char* data, size_t size);
  // The first 64 bytes of |buffer| as 16 big-endian words.
  static void buffer_to_block(const std::string& buffer,
                              uint32_t block[kBlockInts]);
  // Replaces |s| with at most |max| (<= 64) bytes read from |is|.
  static void read(std::istream& is, std::string& s, int max);

  uint32_t hash[5];
  // Bytes received but not yet compressed; always fewer than 64 between calls.
  std::string pending;
  // 64-byte blocks compressed since the last reset.
  uint64_t blockCount;
};

// The same result as SHA1::from_string(s).
std::string sha1(const std::string& s);

// The compression code in use. The process picks it once, on first use: the
// CPU's SHA instructions when the processor has them, unless the environment
// variable TESSALINE_SHA1_PORTABLE is "1".
namespace sha1_engine {

enum class Engine { kPortable, kShaInstructions };

bool HasShaInstructions();
Engine Active();
// For tests and benchmarks that compare the engines: makes every hasher in
// the process use |engine| from its next block on (both engines keep the same
// state, so a message may change engines midway). kShaInstructions falls back
// to the portable engine when the processor lacks the instructions.
void SetForTesting(Engine engine);

}  // namespace sha1_engine

#endif  // LAUNCHER_SRC_SHARED_IO_SHA1_H_
