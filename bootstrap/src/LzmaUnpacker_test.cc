/*
 * Packs known content in memory, unpacks it through real files and compares the output and the
 * log. The fixture reuses one input, one output and one growing log in a temporary folder, so each
 * unpack() replaces the previous files, and tests that look for a new line search only the text
 * added since.
 */
#include "LzmaUnpacker.h"

#include <gtest/gtest.h>

#include "ArchiveFixtures.h"
#include "File.h"
#include "LogFile.h"
#include "TestSupport.h"

namespace {

using testing_support::makeLzma;
using testing_support::pseudoRandomBytes;
using testing_support::readFile;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

class LzmaUnpackerTest : public testing::Test {
 protected:
  LzmaUnpackerTest() : log_(temp_ / "log.txt", false, false) {}

  // Unpacks `packed` and answers the unpacker's result.
  bool unpack(const std::string& packed) {
    writeFile(temp_ / "in.lzma", packed);
    return LzmaUnpacker::unpackFile(File(temp_ / "in.lzma"),
                                    File(temp_ / "out"), log_);
  }
  std::string output() { return readFile(temp_ / "out"); }
  std::string logText() { return readFile(temp_ / "log.txt"); }

  ScopedTempDir temp_;
  LogFile log_;
};

TEST_F(LzmaUnpackerTest, DecodesKnownAndUnknownSizes) {
  // 270000 bytes exceed the unpacker's 64 KiB buffers several times over, so its loop has to
  // refill and flush. The random part hardly compresses, the run of one letter very well.
  const std::string content =
      pseudoRandomBytes(200000) + std::string(70000, 'a');
  struct Case {
    const char* name;
    bool sizeKnown;
    bool endMark;
  } cases[] = {{"known size", true, false},
               {"known size and end mark", true, true},
               {"end mark only", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(unpack(makeLzma(content, c.sizeKnown, c.endMark)));
    EXPECT_EQ(output(), content);
  }
  // "/" binds tighter than "+", so the text after "out" is first joined to the path and the whole
  // still reads as one expected passage of two lines.
  EXPECT_NE(logText().find("Unpack " + temp_ / "in.lzma" + " to " +
                           temp_ / "out\nUnpack successful\n"),
            std::string::npos);
}

TEST_F(LzmaUnpackerTest, KnownSizeIgnoresTrailingBytes) {
  // The decoder stops once the 11 bytes named in the header are written and does not look at what
  // follows.
  EXPECT_TRUE(unpack(makeLzma("hello world") + "trailing garbage"));
  EXPECT_EQ(output(), "hello world");
}

TEST_F(LzmaUnpackerTest, AnExistingOutputIsTruncated) {
  // Longer than the new content, so leftover bytes would show after "short".
  writeFile(temp_ / "out", std::string(1000, 'x'));
  EXPECT_TRUE(unpack(makeLzma("short")));
  EXPECT_EQ(output(), "short");
}

TEST_F(LzmaUnpackerTest, FailuresAreLoggedAndAnswerFalse) {
  const std::string content = pseudoRandomBytes(300000);
  std::string packed = makeLzma(content);
  std::string badProperties = packed;
  // The property byte encodes three values with 9, 5 and 5 choices, and 9 * 5 * 5 = 225 is the
  // first number beyond them.
  badProperties[0] = static_cast<char>(225);  // lc/lp/pb out of range.
  struct Case {
    const char* name;
    std::string packed;
    std::string line;
  } cases[] = {
      {"shorter than the header", packed.substr(0, 12), "\n6\n"},
      {"properties rejected", badProperties, "\n4\n"},
      {"unknown size without end mark", makeLzma(content, false, false),
       "\nData error\n"},
      {"truncated stream", packed.substr(0, packed.size() / 2),
       "\nData error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log keeps growing across rows; without this offset an earlier row's "Data error" could
    // satisfy a later one.
    size_t before = logText().size();
    EXPECT_FALSE(unpack(c.packed));
    EXPECT_NE(logText().substr(before).find(c.line), std::string::npos)
        << logText().substr(before);
  }
  // The truncated stream leaves what was decoded before the error.
  std::string partial = output();
  // Relies on the truncated stream being the last row, because the output file is the one that row
  // left. Being non-empty, shorter and an exact prefix shows that decoded data was kept in order.
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), content.size());
  EXPECT_EQ(partial, content.substr(0, partial.size()));
}

TEST_F(LzmaUnpackerTest, UnopenableFilesAreLogged) {
  EXPECT_FALSE(LzmaUnpacker::unpackFile(File(temp_ / "missing.lzma"),
                                        File(temp_ / "out"), log_));
  EXPECT_NE(logText().find("Unable to open: " + temp_ / "missing.lzma"),
            std::string::npos);
  writeFile(temp_ / "in.lzma", makeLzma("x"));
  // The temporary folder itself is given as the output, and a folder cannot be opened as a file
  // for writing.
  EXPECT_FALSE(LzmaUnpacker::unpackFile(File(temp_ / "in.lzma"),
                                        File(temp_.path()), log_));
  EXPECT_NE(logText().find("Unable to open: " + temp_.path() + "\n"),
            std::string::npos);
}

}  // namespace
