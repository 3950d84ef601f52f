/*
 * Pins down how stream readers and writers behave over files, memory and handlers supplied by the
 * caller: counts in whole items, seek results, errno after a refused open, and release of
 * descriptors. The file tests share a fixture that gives them a temporary directory, and they
 * compare open descriptor counts around an operation to detect leaks. The memory and handler tests
 * need no files. Many steps rely on the stream position left by the step before, so they cannot be
 * reordered freely.
 */
#include "include/cef_stream.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support/scoped_temp_dir.h"

namespace {

// Opens the file anew on each call, so it sees what has reached the file and not what a writer
// still buffers.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The total includes the "." and ".." entries and the descriptor opendir itself holds. These are
// the same on each call, so only differences between two counts mean anything.
int OpenDescriptorCount() {
  int count = 0;
  DIR* dir = opendir("/proc/self/fd");
  while (readdir(dir))
    ++count;
  closedir(dir);
  return count;
}

class StreamsTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = temp_.path().string(); }
  // The temporary ofstream is destroyed at the end of its statement, so the content is flushed and
  // the descriptor closed before the path is returned and before a test counts descriptors.
  std::string Write(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  tessaline_test::ScopedTempDir temp_{"streams_test"};
  std::string dir_;  // temp_'s path
};

TEST_F(StreamsTest, FileReaderSizesAndReadsAWholeFile) {
  std::string content("0123456789", 10);
  CefRefPtr<CefStreamReader> reader =
      CefStreamReader::CreateForFile(Write("ten", content));
  ASSERT_TRUE(reader);
  EXPECT_TRUE(reader->MayBlock());

  // The idiom of the readers: seek to the end, tell, seek back, read all.
  EXPECT_EQ(reader->Seek(0, SEEK_END), 0);
  EXPECT_EQ(reader->Tell(), 10);
  EXPECT_EQ(reader->Seek(0, SEEK_SET), 0);
  std::vector<char> buffer(10);
  EXPECT_EQ(reader->Read(buffer.data(), 1, buffer.size()), 10u);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);

  // Read counts items: 10 bytes hold two whole items of 4.
  EXPECT_EQ(reader->Seek(0, SEEK_SET), 0);
  // Three items of 4 would be 12 bytes, more than the buffer holds, but the file has only 10 to
  // give. The short read is also what sets end of file.
  EXPECT_EQ(reader->Read(buffer.data(), 4, 3), 2u);
  EXPECT_TRUE(reader->Eof());
  // Only a nonzero result is required for a position before the start.
  EXPECT_NE(reader->Seek(-1, SEEK_SET), 0);
}

TEST_F(StreamsTest, FileReaderRefusesWhatIsNotARegularFileWithoutBlocking) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir_ + "/missing", ENOENT},
      {dir_, EISDIR},
      {fifo, EINVAL},  // no writer: a blocking open would hang here
      {"/dev/null", EINVAL},
      {dir_ + "/missing/child", ENOENT},
      {"", ENOENT},
  };
  // Taken after the setup and before the first attempt, so that a descriptor left open by a
  // refused path shows up in the count at the end.
  int descriptors = OpenDescriptorCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared for each row, as two neighbouring rows expect EINVAL and a stale value could pass
    // for a new one.
    errno = 0;
    EXPECT_FALSE(CefStreamReader::CreateForFile(c.path));
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST_F(StreamsTest, FileWriterTruncatesCountsItemsAndClosesOnRelease) {
  // The old text is longer than the 9 bytes written in total, so without truncation its tail would
  // show in the comparisons.
  std::string path = Write("target", "old content that is longer");
  int descriptors = OpenDescriptorCount();
  CefRefPtr<CefStreamWriter> writer = CefStreamWriter::CreateForFile(path);
  ASSERT_TRUE(writer);
  EXPECT_TRUE(writer->MayBlock());
  EXPECT_EQ(OpenDescriptorCount(), descriptors + 1);
  EXPECT_EQ(ReadAll(path), "");  // truncated at once

  // Two items of 3 bytes: the result counts items, while Tell below counts the 6 bytes.
  EXPECT_EQ(writer->Write("abcdef", 3, 2), 2u);
  EXPECT_EQ(writer->Write("", 1, 0), 0u);
  EXPECT_EQ(writer->Tell(), 6);
  // Needed before the comparison, because ReadAll uses a stream of its own and would miss buffered
  // bytes.
  EXPECT_EQ(writer->Flush(), 0);
  EXPECT_EQ(ReadAll(path), "abcdef");

  // Deliberately not flushed: releasing the writer has to bring these bytes to the file.
  EXPECT_EQ(writer->Write("XYZ", 1, 3), 3u);
  writer = nullptr;  // the last reference closes the file
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadAll(path), "abcdefXYZ");

  // A new file is created.
  writer = CefStreamWriter::CreateForFile(dir_ + "/new");
  ASSERT_TRUE(writer);
  writer = nullptr;
  EXPECT_EQ(ReadAll(dir_ + "/new"), "");
}

TEST_F(StreamsTest, FileWriterFailureLeavesErrno) {
  std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // ENXIO is the error POSIX gives a non-blocking, write-only open of a fifo that nobody reads,
  // unlike the EINVAL expected from the file reader.
  struct Case {
    std::string path;
    int error;
  } cases[] = {
      {dir_ + "/missing/file", ENOENT},
      {dir_, EISDIR},
      {fifo, ENXIO},  // no reader: refused instead of waiting for one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    errno = 0;
    EXPECT_FALSE(CefStreamWriter::CreateForFile(c.path));
    EXPECT_EQ(errno, c.error);
  }
}

TEST(DataReaderTest, CopiesTheBytesAndReadsWholeItems) {
  char data[] = "abcdefg";
  // The length of 7 leaves out the terminating null of the array.
  CefRefPtr<CefStreamReader> reader = CefStreamReader::CreateForData(data, 7);
  ASSERT_TRUE(reader);
  data[0] = 'X';  // the reader holds its own copy
  EXPECT_FALSE(reader->MayBlock());

  char buffer[8] = {};
  // Five items of 3 are asked for, but 7 bytes hold only two. The seventh byte is not consumed:
  // the position stays at 6 and Eof is false until the next read takes it.
  EXPECT_EQ(reader->Read(buffer, 3, 5), 2u);
  EXPECT_EQ(std::string(buffer, 6), "abcdef");
  EXPECT_EQ(reader->Tell(), 6);
  EXPECT_FALSE(reader->Eof());
  EXPECT_EQ(reader->Read(buffer, 1, 5), 1u);
  EXPECT_EQ(buffer[0], 'g');
  EXPECT_TRUE(reader->Eof());

  // The rows build on each other, starting from position 7. A refused seek leaves the position
  // alone: before the start, past the end (7 + 1 = 8) and an unknown whence all stay at 1.
  struct Seek {
    int64 offset;
    int whence;
    int result;
    int64 position;
  } seeks[] = {
      {0, SEEK_END, 0, 7},   {-2, SEEK_CUR, 0, 5}, {1, SEEK_SET, 0, 1},
      {-2, SEEK_SET, -1, 1}, {1, SEEK_END, -1, 1}, {0, 99, -1, 1},
  };
  for (const Seek& s : seeks) {
    SCOPED_TRACE(testing::Message() << s.offset << "/" << s.whence);
    EXPECT_EQ(reader->Seek(s.offset, s.whence), s.result);
    EXPECT_EQ(reader->Tell(), s.position);
  }

  // No data is still a valid stream: creation succeeds, and the first read gives 0 items.
  CefRefPtr<CefStreamReader> empty = CefStreamReader::CreateForData(data, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Read(buffer, 1, 1), 0u);
  EXPECT_TRUE(empty->Eof());
}

// Gives answers that a real stream would hardly give, such as half the items asked for, so a match
// proves that the call reached the handler.
class CountingReadHandler : public CefReadHandler {
 public:
  // Leaves the buffer untouched, so the test checks only the count.
  size_t Read(void*, size_t, size_t n) override { return n / 2; }
  int Seek(int64 offset, int) override { return offset == 5 ? 0 : -1; }
  int64 Tell() override { return 42; }
  int Eof() override { return 1; }
  bool MayBlock() override { return false; }

 private:
  IMPLEMENT_REFCOUNTING(CountingReadHandler);
};

class CountingWriteHandler : public CefWriteHandler {
 public:
  size_t Write(const void*, size_t, size_t n) override {
    // Adds items, not bytes; the test writes items of size 1, so both are 3.
    written_ += n;
    return n;
  }
  int Seek(int64, int) override { return -1; }
  int64 Tell() override { return static_cast<int64>(written_); }
  int Flush() override { return 7; }
  bool MayBlock() override { return true; }

 private:
  size_t written_ = 0;
  IMPLEMENT_REFCOUNTING(CountingWriteHandler);
};

TEST(HandlerStreamsTest, ForwardEveryCallToTheHandler) {
  EXPECT_FALSE(CefStreamReader::CreateForHandler(nullptr));
  EXPECT_FALSE(CefStreamWriter::CreateForHandler(nullptr));

  CefRefPtr<CefStreamReader> reader =
      CefStreamReader::CreateForHandler(new CountingReadHandler);
  char buffer[4];
  EXPECT_EQ(reader->Read(buffer, 1, 4), 2u);
  // Offset 5 succeeds and 6 fails, which shows that the offset is passed on.
  EXPECT_EQ(reader->Seek(5, SEEK_SET), 0);
  EXPECT_EQ(reader->Seek(6, SEEK_SET), -1);
  EXPECT_EQ(reader->Tell(), 42);
  EXPECT_EQ(reader->Eof(), 1);
  EXPECT_FALSE(reader->MayBlock());

  CefRefPtr<CefStreamWriter> writer =
      CefStreamWriter::CreateForHandler(new CountingWriteHandler);
  EXPECT_EQ(writer->Write("abc", 1, 3), 3u);
  EXPECT_EQ(writer->Tell(), 3);
  EXPECT_EQ(writer->Seek(0, SEEK_SET), -1);
  EXPECT_EQ(writer->Flush(), 7);
  // True here and false for the reader above, so neither answer can be a fixed one shared by both
  // wrappers.
  EXPECT_TRUE(writer->MayBlock());
}

}  // namespace
