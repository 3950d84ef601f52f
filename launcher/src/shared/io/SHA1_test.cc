/*
 * Checks the SHA-1 hasher against published digests and its two engines against each other,
 * feeding it strings, streams and files. A fixture notes the engine in use, lists those the
 * processor can run and repeats a test body under each, then puts the noted one back when it is
 * destroyed. The file tests extend that fixture with a temporary folder. Because the choice of
 * engine is state of the whole process, the test of the environment variable lets a child process
 * make that choice for each case.
 */
#include "shared/io/SHA1.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "gtest/gtest.h"
#include "test_support/scoped_temp_dir.h"

namespace {

using sha1_engine::Engine;

constexpr char kEmptyDigest[] = "da39a3ee5e6b4b0d3255bfef95601890afd80709";

std::string Repeat(char c, size_t n) {
  return std::string(n, c);
}

// Both ends are included: 0x80 to 0xFF gives 128 bytes. The counter is an int so that the loop can
// end after 0xFF; an unsigned char would wrap to 0 and never pass `last`.
std::string ByteRange(int first, int last) {
  std::string s;
  for (int b = first; b <= last; ++b)
    s.push_back(static_cast<char>(b));
  return s;
}

// The standard fixes the sequence of mt19937, so a size and seed give the same bytes on every run
// and a failure can be repeated.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string s(size, '\0');
  for (char& c : s)
    c = static_cast<char>(generator() & 0xFF);
  return s;
}

std::string EngineName(Engine engine) {
  return engine == Engine::kPortable ? "portable" : "SHA instructions";
}

// Tests run against every engine this machine has; the engine in use before
// the test is restored afterwards.
class SHA1Test : public ::testing::Test {
 protected:
  SHA1Test() : saved_(sha1_engine::Active()) {
    engines_.push_back(Engine::kPortable);
    // Without these instructions the list holds the portable engine alone, and ForEachEngine runs
    // its body once.
    if (sha1_engine::HasShaInstructions())
      engines_.push_back(Engine::kShaInstructions);
  }
  ~SHA1Test() override { sha1_engine::SetForTesting(saved_); }

  // The engine is switched before each run of the body. The last one stays in use after the loop,
  // until another switch or the fixture's destructor.
  template <typename Body>
  void ForEachEngine(Body body) {
    for (Engine engine : engines_) {
      SCOPED_TRACE(EngineName(engine));
      sha1_engine::SetForTesting(engine);
      body();
    }
  }

 private:
  Engine saved_;
  std::vector<Engine> engines_;
};

// The message is a std::string because it may hold zero bytes, as the 0x00 to 0xFF entry does; a C
// string would end at the first of them.
struct KnownDigest {
  const char* name;
  std::string message;
  const char* digest;
};

// Padding takes at least nine bytes, a marker and an eight-byte length. So 119 bytes fill exactly
// two blocks (119 + 9 = 128), while 120 need a third.
std::vector<KnownDigest> KnownDigests() {
  return {
      {"empty", "", kEmptyDigest},
      {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "a49b2446a02c645bf419f995b67091253a04a259"},
      {"million a", Repeat('a', 1000000),
       "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
      // 55 bytes fit one padded block; 56 to 63 need an extra block; 64 are
      // compressed in update and finished with a block of padding only.
      {"55 bytes", Repeat('a', 55), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
      {"56 bytes", Repeat('a', 56), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
      {"63 bytes", Repeat('a', 63), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
      {"64 bytes", Repeat('a', 64), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
      {"65 bytes", Repeat('a', 65), "11655326c708d70319be2610e8a57d9a5b959d3b"},
      {"119 bytes", Repeat('a', 119),
       "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
      {"120 bytes", Repeat('a', 120),
       "f34c1488385346a55709ba056ddd08280dd4c6d6"},
      // Bytes at and above 0x80 are hashed as unsigned values.
      {"bytes 0x80-0xff", ByteRange(0x80, 0xFF),
       "87f0c35852e65ad707f37c05fb03dc6e68aa4fbf"},
      {"bytes 0x00-0xff", ByteRange(0x00, 0xFF),
       "4916d6bdb7f78e6803698cab32d1586ea457dfc8"},
  };
}

TEST_F(SHA1Test, KnownDigestsFromStringsAndStreams) {
  ForEachEngine([] {
    for (const KnownDigest& known : KnownDigests()) {
      SCOPED_TRACE(known.name);
      EXPECT_EQ(known.digest, SHA1::from_string(known.message));
      EXPECT_EQ(known.digest, sha1(known.message));
      std::istringstream stream(known.message);
      SHA1 hasher;
      hasher.update(stream);
      EXPECT_EQ(known.digest, hasher.final());
    }
  });
}

// Sizes 63, 64 and 65 lie around the 64-byte block, so pieces end just before, on and just after a
// block's end. The message has 197608 bytes, and 70000 is more than one 64 KiB stretch of it.
TEST_F(SHA1Test, PiecesGiveTheDigestOfTheWhole) {
  // Long enough that the stream path goes past its first chunk.
  const std::string message = RandomBytes(3 * 64 * 1024 + 1000, 1);
  ForEachEngine([&] {
    const std::string whole = SHA1::from_string(message);
    for (size_t piece : {1, 63, 64, 65, 1000, 70000}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      SHA1 by_strings;
      SHA1 by_streams;
      SHA1 mixed;
      for (size_t at = 0, n = 0; at < message.size(); at += piece, ++n) {
        // substr shortens the last piece: with 70000 the parts are 70000, 70000 and 57608 bytes.
        const std::string part = message.substr(at, piece);
        by_strings.update(part);
        std::istringstream stream(part);
        by_streams.update(stream);
        // Strings and streams take turns, so a block begun through one path has to be completed
        // through the other. With pieces of 63, the first string leaves 63 bytes waiting and the
        // stream after it brings the 64th.
        if (n % 2 == 0) {
          mixed.update(part);
        } else {
          std::istringstream again(part);
          mixed.update(again);
        }
      }
      EXPECT_EQ(whole, by_strings.final());
      EXPECT_EQ(whole, by_streams.final());
      EXPECT_EQ(whole, mixed.final());
    }
  });
}

TEST_F(SHA1Test, FinalResetsTheHasher) {
  ForEachEngine([] {
    SHA1 hasher;
    // 65 bytes make one full block and one byte left over, so the reset has to clear both the
    // running state and the buffered byte for the next digests to be right.
    hasher.update(Repeat('a', 65));
    EXPECT_EQ("11655326c708d70319be2610e8a57d9a5b959d3b", hasher.final());
    EXPECT_EQ(kEmptyDigest, hasher.final());
    hasher.update("abc");
    EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", hasher.final());
  });
}

// The portable engine's result serves as the reference here, so lengths without a published digest
// can be compared too.
TEST_F(SHA1Test, EnginesAgreeOnRandomData) {
  if (!sha1_engine::HasShaInstructions())
    GTEST_SKIP() << "this processor has no SHA instructions";
  const std::string data = RandomBytes((1 << 20) + 4096, 2);
  std::vector<size_t> lengths;
  // 0 to 300 covers each possible remainder modulo 64 at least four times, with different numbers
  // of whole blocks before it.
  for (size_t n = 0; n <= 300; ++n)
    lengths.push_back(n);
  for (size_t n :
       {4095, 4096, 65535, 65536, 65537, 3 * 65536 + 5, (1 << 20) + 17})
    lengths.push_back(n);
  for (size_t length : lengths) {
    SCOPED_TRACE("length " + std::to_string(length));
    // The start moves with the length, so neighbouring lengths are not mere prefixes of one
    // another: 65537 starts at byte 3. The start is at most 6 and the data has 4096 spare bytes,
    // so substr never shortens a message.
    const std::string message = data.substr(length % 7, length);
    sha1_engine::SetForTesting(Engine::kPortable);
    const std::string portable = SHA1::from_string(message);
    sha1_engine::SetForTesting(Engine::kShaInstructions);
    EXPECT_EQ(portable, SHA1::from_string(message));
  }
}

// Runs in a fresh process, since the engine is chosen once per process.
TEST(SHA1EngineTest, EnvironmentForcesThePortableEngine) {
  // The threadsafe style starts the test program anew for each child, whereas a plain fork would
  // inherit an engine already chosen by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Engine usual = sha1_engine::HasShaInstructions()
                           ? Engine::kShaInstructions
                           : Engine::kPortable;
  struct Case {
    const char* value;  // null: unset
    Engine expected;
  };
  // The value "0" is set but must not force anything, so testing only whether the variable exists
  // would fail here on a machine with SHA instructions.
  for (const Case& c :
       {Case{"1", Engine::kPortable}, Case{"0", usual}, Case{nullptr, usual}}) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.value)
      setenv("TESSALINE_SHA1_PORTABLE", c.value, 1);
    else
      unsetenv("TESSALINE_SHA1_PORTABLE");
    // Active() is called in the child only, and its exit code carries the comparison back: 0 for
    // the expected engine, 1 for the other.
    EXPECT_EXIT(std::exit(sha1_engine::Active() == c.expected ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
  }
  unsetenv("TESSALINE_SHA1_PORTABLE");
}

class SHA1FileTest : public SHA1Test {
 protected:
  void SetUp() override { dir_ = temp_.path(); }

  boost::filesystem::path Write(const std::string& name,
                                const std::string& bytes) {
    boost::filesystem::path path = dir_ / name;
    // Binary mode keeps line ends as given on platforms that translate text. The stream closes on
    // return, before a caller hashes the file.
    std::ofstream out(path.string(), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good());
    return path;
  }

  tessaline_test::ScopedTempDir temp_{"sha1-test"};
  boost::filesystem::path dir_;
};

// The text has 11 bytes and the random part 200017, together 200028: 3125 whole blocks and 28
// bytes.
TEST_F(SHA1FileTest, FileBytesAreHashedUntranslated) {
  // Line ends and control bytes must reach the hasher as they are; the
  // size spans several read chunks and ends inside a block.
  std::string content = "line\r\nend\x1a\n" + RandomBytes(200000 + 17, 3);
  const boost::filesystem::path path = Write("data.bin", content);
  ForEachEngine([&] {
    EXPECT_EQ(SHA1::from_string(content), SHA1::from_file(path));
    // The bootstrap passes the path as a string.
    EXPECT_EQ(SHA1::from_string(content), SHA1::from_file(path.string()));
  });
  // Hashed outside the loop, so only with the engine the loop used last.
  const boost::filesystem::path million = Write("a.txt", Repeat('a', 1000000));
  EXPECT_EQ("34aa973cd4c4daa4f61eeb2bdbad27316534016f",
            SHA1::from_file(million));
}

// A file without bytes, a missing one and a folder give the same digest and no exception, so the
// digest alone cannot tell a caller which of them it met.
TEST_F(SHA1FileTest, UnreadableFilesGiveTheEmptyDigest) {
  const boost::filesystem::path empty = Write("empty", "");
  ForEachEngine([&] {
    EXPECT_EQ(kEmptyDigest, SHA1::from_file(empty));
    EXPECT_EQ(kEmptyDigest, SHA1::from_file(dir_ / "missing"));
    // A folder opens but cannot be read.
    EXPECT_EQ(kEmptyDigest, SHA1::from_file(dir_));
  });
}

}  // namespace
