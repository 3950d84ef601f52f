/*
 * Checks reading zip archives in two ways: entry by entry through CefZipReader, and loaded whole
 * into memory through CefZipArchive. The fixture writes input files under in/, packs them with the
 * zip command and opens the result as a file stream; archives with damaged or hand-made bytes are
 * written directly instead. The reader is a cursor: move to an entry, open it, read until nothing
 * is left, then close it, which also delivers the checksum verdict. The archive tests cover what
 * loading leaves out, how names are folded and replaced, how long entry data lives, and lookups
 * during a load on another thread.
 */
#include "include/cef_zip_reader.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "include/test/cef_test_log.h"
#include "include/wrapper/cef_zip_archive.h"
#include "test_support/scoped_temp_dir.h"

namespace {

// Copies the file byte for byte; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Archives made in a scratch folder with the zip command.
class ZipTest : public testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp at once and the test body does not run, so dir_ may stay empty
    // here.
    if (system("zip -v > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "the zip command is missing";
    dir_ = temp_.path().string();
    // Inputs get their own sub-folder because archives are written beside it, directly in dir_.
    // Zip() changes into this folder, so it must exist first.
    ASSERT_EQ(mkdir((dir_ + "/in").c_str(), 0700), 0);
  }

  void Put(const std::string& name, const std::string& content) {
    std::string path = dir_ + "/in/" + name;
    // The slash is always found, as the path contains "/in/". For "dir/Nested.bin" the part before
    // it ends in "/in/dir", which mkdir -p creates. The name stands in single quotes in the shell
    // command, so it must not contain one itself.
    size_t slash = path.rfind('/');
    system(("mkdir -p '" + path.substr(0, slash) + "'").c_str());
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before zip can read it.
    std::ofstream(path, std::ios::binary) << content;
  }
  // Zips `names` (relative to in/, in this order) with `options`; returns
  // the archive's path.
  std::string Zip(const std::string& archive,
                  const std::string& options,
                  const std::string& names) {
    std::string path = dir_ + "/" + archive;
    // `options` and `names` are left unquoted so that the shell splits them into separate words.
    // The archive path is resolved after the cd, so dir_ has to be absolute. If the archive
    // already exists, zip adds to it.
    std::string command = "cd '" + dir_ + "/in' && zip -q -X " + options +
                          " '" + path + "' " + names;
    EXPECT_EQ(system(command.c_str()), 0) << command;
    return path;
  }
  // Writes the bytes as they are and replaces an existing file of that name, which lets a test
  // overwrite an archive with an altered copy.
  std::string Raw(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A missing stream is recorded as a failure but does not stop the test; callers that go on to
  // use the reader must check it for null.
  static CefRefPtr<CefZipReader> Open(const std::string& path) {
    CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(path);
    EXPECT_TRUE(stream) << path;
    return stream ? CefZipReader::Create(stream) : nullptr;
  }
  // Reads the reader's current entry whole; `closed` gets CloseFile().
  static std::string ReadCurrent(CefZipReader* reader,
                                 const std::string& password,
                                 bool* closed) {
    std::string data;
    *closed = false;
    if (!reader->OpenFile(password))
      return "<not opened>";
    char buffer[7];  // small, so that reads take several calls
    int n;
    // A positive count is data, zero ends the entry and a negative count is an error. With 7 bytes
    // a call, the 5000-byte entry takes at least 715 calls that return data.
    while ((n = reader->ReadFile(buffer, sizeof(buffer))) > 0)
      data.append(buffer, n);
    if (n < 0)
      data += "<error>";
    *closed = reader->CloseFile();
    return data;
  }

  tessaline_test::ScopedTempDir temp_{"zip_test"};
  std::string dir_;  // temp_'s path
};

TEST_F(ZipTest, ReaderWalksEntriesWithRawNamesSizesAndContent) {
  Put("Top.TXT", "top level text");
  Put("dir/Nested.bin", std::string(5000, 'n'));
  Put("empty", "");
  // Naming "dir" by itself adds a separate folder entry, "dir/", ahead of the file inside it.
  std::string archive = Zip("a.zip", "", "Top.TXT dir dir/Nested.bin empty");

  CefRefPtr<CefZipReader> reader = Open(archive);
  ASSERT_TRUE(reader);
  struct Entry {
    std::string name;
    int64 size;
    std::string content;
  } expected[] = {
      {"Top.TXT", 14, "top level text"},
      {"dir/", 0, ""},
      {"dir/Nested.bin", 5000, std::string(5000, 'n')},
      {"empty", 0, ""},
  };
  ASSERT_TRUE(reader->MoveToFirstFile());
  time_t now = time(nullptr);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    if (i > 0) {
      ASSERT_TRUE(reader->MoveToNextFile());
    }
    EXPECT_EQ(reader->GetFileName().ToString(), expected[i].name);
    EXPECT_EQ(reader->GetFileSize(), expected[i].size);
    // Zip stores times in steps of two seconds, and some time passes between writing the files and
    // this check, hence the margin. It is still narrow enough to expose a time zone slip of an
    // hour.
    EXPECT_LE(std::abs(reader->GetFileLastModified() - now), 120);
    bool closed = false;
    EXPECT_TRUE(ReadCurrent(reader.get(), "", &closed) == expected[i].content);
    EXPECT_TRUE(closed);
  }
  EXPECT_FALSE(reader->MoveToNextFile());

  // Position and end within an entry.
  ASSERT_TRUE(reader->MoveToFile("dir/nested.BIN", false));
  // The same misspelt case that was found a moment ago is refused once case matters.
  EXPECT_FALSE(reader->MoveToFile("dir/nested.BIN", true));
  ASSERT_TRUE(reader->MoveToFile("dir/Nested.bin", true));
  ASSERT_TRUE(reader->OpenFile(""));
  char buffer[1000];
  EXPECT_EQ(reader->ReadFile(buffer, sizeof(buffer)), 1000);
  EXPECT_EQ(reader->Tell(), 1000);
  EXPECT_FALSE(reader->Eof());
  // Moving closes the open entry.
  EXPECT_TRUE(reader->MoveToFirstFile());
  // Nothing is left to close, because the move has already done it.
  EXPECT_FALSE(reader->CloseFile());

  EXPECT_TRUE(reader->Close());
  EXPECT_FALSE(reader->MoveToFirstFile());
  EXPECT_FALSE(reader->Close());
}

TEST_F(ZipTest, CreateIsEmptyForWhatIsNoArchive) {
  EXPECT_FALSE(CefZipReader::Create(nullptr));
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"text", "this is not a zip archive at all, only some text"},
      {"bare header", std::string("PK\x03\x04", 4) + std::string(40, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round overwrites the same file "x", which the archive check below then reads again
    // through a fresh stream.
    EXPECT_FALSE(Open(Raw("x", c.bytes)));
    CefRefPtr<CefZipArchive> archive = new CefZipArchive;
    EXPECT_EQ(
        archive->Load(CefStreamReader::CreateForFile(dir_ + "/x"), "", true),
        0u);
  }

  // An archive without entries: minizip refuses to open it, and either way
  // nothing can be read from it.
  std::string no_entries =
      Raw("none.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  CefRefPtr<CefZipReader> reader = Open(no_entries);
  // Either outcome of Create is accepted here; only a reader that was made has to show that it
  // holds no first entry.
  if (reader) {
    EXPECT_FALSE(reader->MoveToFirstFile());
  }
  CefRefPtr<CefZipArchive> archive = new CefZipArchive;
  EXPECT_EQ(archive->Load(CefStreamReader::CreateForFile(no_entries), "", true),
            0u);
}

TEST_F(ZipTest, EncryptedEntryCannotBeOpened) {
  Put("secret.txt", "the hidden words of the secret entry");
  Put("plain.txt", "open words");
  std::string path = Zip("locked.zip", "-P hunter2", "secret.txt");
  // The password option applies only to entries added by its own zip run, so the archive ends up
  // with one encrypted and one plain entry.
  path = Zip("locked.zip", "", "plain.txt");  // added unencrypted
  CefRefPtr<CefZipReader> reader = Open(path);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->MoveToFile("secret.txt", true));
  EXPECT_FALSE(reader->OpenFile(""));
  // With no entry open, reading reports an error rather than zero, which would look like the end
  // of an entry.
  EXPECT_LT(reader->ReadFile(nullptr, 0), 0);
  {
    cef_test::ScopedLogCapture capture;
    // Even the password the entry was made with does not open it, and the refusal logs exactly one
    // message.
    EXPECT_FALSE(reader->OpenFile("hunter2"));
    EXPECT_EQ(capture.messages().size(), 1u);
  }

  // The archive leaves it out and keeps the rest.
  cef_test::ScopedLogCapture capture;
  CefRefPtr<CefZipArchive> archive = new CefZipArchive;
  EXPECT_EQ(archive->Load(CefStreamReader::CreateForFile(path), "", true), 1u);
  EXPECT_TRUE(archive->HasFile("plain.txt"));
  EXPECT_FALSE(archive->HasFile("secret.txt"));
}

TEST_F(ZipTest, DamagedEntryFailsItsCrcCheck) {
  std::string content = "stored bytes whose checksum will not match";
  Put("good.txt", "fine");
  Put("bad.txt", content);
  // Storing without compression leaves the content verbatim in the archive, so the search below
  // can find it.
  std::string path = Zip("crc.zip", "-0", "good.txt bad.txt");
  // Flip one byte of the stored (uncompressed) data.
  std::string bytes = ReadAll(path);
  size_t at = bytes.find(content);
  ASSERT_NE(at, std::string::npos);
  // Turns the "r" of "stored" into "R". The length stays the same, so the sizes and offsets
  // recorded in the archive still hold and only the checksum disagrees.
  bytes[at + 3] ^= 0x20;
  path = Raw("crc.zip", bytes);

  CefRefPtr<CefZipReader> reader = Open(path);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader->MoveToFile("bad.txt", true));
  bool closed = true;
  std::string data = ReadCurrent(reader.get(), "", &closed);
  // All 42 bytes arrive with no "<error>" or "<not opened>" marker, which would change the length.
  // The mismatch therefore shows up only when the entry is closed.
  EXPECT_EQ(data.size(), content.size());
  EXPECT_FALSE(closed);

  // The archive leaves the damaged entry out and keeps the good one.
  cef_test::ScopedLogCapture capture;
  CefRefPtr<CefZipArchive> archive = new CefZipArchive;
  EXPECT_EQ(archive->Load(CefStreamReader::CreateForFile(path), "", true), 1u);
  EXPECT_TRUE(archive->HasFile("good.txt"));
  EXPECT_FALSE(archive->HasFile("bad.txt"));
  // Must stop the test on failure, because the next line indexes the first message.
  ASSERT_EQ(capture.messages().size(), 1u);
  EXPECT_NE(capture.messages()[0].find("bad.txt"), std::string::npos);
}

TEST_F(ZipTest, ArchiveHoldsNonEmptyEntriesUnderLowerCaseNames) {
  Put("Index.HTML", "<p>first</p>");
  Put("index.html", "<p>second</p>");
  Put("Scripts/App.JS", "run()");
  Put("empty.css", "");
  std::string path = Zip(
      "ui.zip", "", "Index.HTML Scripts Scripts/App.JS empty.css index.html");

  CefRefPtr<CefZipArchive> archive = new CefZipArchive;
  // Of five entries, the folder and the empty file are dropped and the two spellings of index.html
  // share one key, which leaves two.
  EXPECT_EQ(archive->Load(CefStreamReader::CreateForFile(path), "", true), 2u);
  EXPECT_EQ(archive->GetFileCount(), 2u);
  CefZipArchive::FileMap files;
  EXPECT_EQ(archive->GetFiles(files), 2u);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.begin()->first.ToString(), "index.html");
  EXPECT_EQ(std::next(files.begin())->first.ToString(), "scripts/app.js");

  // The later duplicate replaced the earlier one; lookups ignore case.
  CefRefPtr<CefZipArchive::File> index = archive->GetFile("INDEX.html");
  ASSERT_TRUE(index);
  // Builds the text from pointer and size, so nothing depends on a terminating zero after the
  // data.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(index->GetData()),
                        index->GetDataSize()),
            "<p>second</p>");
  EXPECT_TRUE(archive->HasFile("scripts/APP.js"));
  EXPECT_FALSE(archive->HasFile("empty.css"));
  EXPECT_FALSE(archive->HasFile("scripts/"));
  EXPECT_FALSE(archive->GetFile("missing"));

  // Without overwriting, the first of the duplicates stays.
  CefRefPtr<CefZipArchive> first = new CefZipArchive;
  EXPECT_EQ(first->Load(CefStreamReader::CreateForFile(path), "", false), 2u);
  index = first->GetFile("index.html");
  ASSERT_TRUE(index);
  // The length tells the duplicates apart: the first has 12 bytes, the second 13.
  EXPECT_EQ(index->GetDataSize(), std::string("<p>first</p>").size());

  EXPECT_TRUE(archive->RemoveFile("Scripts/App.js"));
  // The first call has already removed the entry, so a repeat reports that nothing was there.
  EXPECT_FALSE(archive->RemoveFile("Scripts/App.js"));
  archive->Clear();
  EXPECT_EQ(archive->GetFileCount(), 0u);
}

TEST_F(ZipTest, EntryStreamKeepsTheEntryAlive) {
  Put("data.bin", "0123456789");
  std::string path = Zip("s.zip", "", "data.bin");
  CefRefPtr<CefZipArchive> archive = new CefZipArchive;
  ASSERT_EQ(archive->Load(CefStreamReader::CreateForFile(path), "", true), 1u);
  CefRefPtr<CefStreamReader> reader =
      archive->GetFile("data.bin")->GetStreamReader();
  archive = nullptr;  // the archive and its map are gone

  ASSERT_TRUE(reader);
  EXPECT_FALSE(reader->MayBlock());
  EXPECT_EQ(reader->Seek(0, SEEK_END), 0);
  EXPECT_EQ(reader->Tell(), 10);
  // From the end at 10, four back is 6. The read below asks for 8 bytes but only "6789" remains,
  // so it returns 4.
  EXPECT_EQ(reader->Seek(-4, SEEK_CUR), 0);
  char buffer[8] = {};
  EXPECT_EQ(reader->Read(buffer, 1, sizeof(buffer)), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_TRUE(reader->Eof());
  // Position 10, the end, was accepted above; one past it and anything before the start are
  // refused.
  EXPECT_NE(reader->Seek(11, SEEK_SET), 0);
  EXPECT_NE(reader->Seek(-1, SEEK_SET), 0);
}

TEST_F(ZipTest, ArchiveCanBeReadWhileAnotherThreadLoads) {
  // Each file has its own length, 100 plus its number, so a lookup of f7 that gives anything but
  // 107 bytes has met the wrong or an incomplete entry.
  for (int i = 0; i < 20; ++i)
    Put("f" + std::to_string(i), std::string(100 + i, 'x'));
  std::string names;
  for (int i = 0; i < 20; ++i)
    names += " f" + std::to_string(i);
  std::string path = Zip("many.zip", "", names);

  CefRefPtr<CefZipArchive> archive = new CefZipArchive;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      CefRefPtr<CefZipArchive::File> file = archive->GetFile("F7");
      // Before the first load has stored f7 the lookup may find nothing, which is no failure.
      if (file) {
        EXPECT_EQ(file->GetDataSize(), 107u);
      }
      archive->HasFile("f3");
    }
  });
  // Every round loads the same names over the existing ones and still counts all 20. EXPECT rather
  // than ASSERT matters here: leaving the test before the join would destroy a running std::thread
  // and end the process.
  for (int round = 0; round < 20; ++round)
    EXPECT_EQ(archive->Load(CefStreamReader::CreateForFile(path), "", true),
              20u);
  // The flag must be set before the join, or the reader would loop forever. The join in turn keeps
  // the archive and the flag alive for as long as the thread uses them by reference.
  done = true;
  reader.join();
  EXPECT_EQ(archive->GetFileCount(), 20u);
}

}  // namespace
