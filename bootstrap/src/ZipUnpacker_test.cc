/*
 * Runs the unpacker on archives in a temporary folder and checks the return value, the extracted
 * files and the log. Archives built from an entry list go through the fixture's unpack(), which
 * extracts to "sub/dest"; missing, broken or hand-made ones are passed to unpackFile directly. The
 * nested destination leaves room above it, inside the temporary folder, where an escaping entry
 * would show.
 */
#include "ZipUnpacker.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "ArchiveFixtures.h"
#include "File.h"
#include "LogFile.h"
#include "TestSupport.h"

namespace {

using testing_support::readFile;
using testing_support::ScopedTempDir;
using testing_support::writeFile;
using testing_support::writeZip;
using Entries = std::vector<std::pair<std::string, std::string>>;

class ZipUnpackerTest : public testing::Test {
 protected:
  ZipUnpackerTest() : log_(temp_ / "log.txt", false, false) {}

  // Removes the previous archive first, so a test may call this repeatedly. The destination is not
  // cleared: files from an earlier call remain.
  bool unpack(const Entries& entries) {
    boost::filesystem::remove(temp_ / "a.zip");
    EXPECT_TRUE(writeZip(temp_ / "a.zip", entries));
    return ZipUnpacker::unpackFile(File(temp_ / "a.zip"),
                                   File(temp_ / "sub/dest"), nullptr, log_);
  }
  std::string logText() { return readFile(temp_ / "log.txt"); }
  bool exists(const std::string& relative) {
    return boost::filesystem::exists(temp_ / relative);
  }

  // Must stay declared before `log_`, whose file lies in this folder: members are constructed in
  // this order and destroyed in reverse.
  ScopedTempDir temp_;
  LogFile log_;
};

// The 50000 bytes need at least seven reads of 8192, so the copy loop has to join chunks
// correctly. "top.txt" shows that a file without data is still created, and the "lib\" entries
// that backslashes become folders.
TEST_F(ZipUnpackerTest, ExtractsFoldersAndFiles) {
  std::string big = testing_support::pseudoRandomBytes(50000);
  EXPECT_TRUE(unpack({{"bin/", ""},
                      {"bin/java", "#!java"},
                      {"lib\\", ""},
                      {"lib\\rt.jar", big},
                      {"top.txt", ""}}));
  EXPECT_EQ(readFile(temp_ / "sub/dest/bin/java"), "#!java");
  EXPECT_EQ(readFile(temp_ / "sub/dest/lib/rt.jar"), big);
  EXPECT_TRUE(exists("sub/dest/top.txt"));
  EXPECT_NE(logText().find("Unpack successful\n"), std::string::npos);
}

// minizip does not open an archive without entries: it counts as missing,
// and only the destination folder is created.
TEST_F(ZipUnpackerTest, AnEmptyArchiveCreatesOnlyTheDestination) {
  // Just the end record of a zip, 22 bytes long. The explicit lengths matter, since the zero bytes
  // would end a plain C string.
  writeFile(temp_ / "a.zip",
            std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  EXPECT_FALSE(ZipUnpacker::unpackFile(
      File(temp_ / "a.zip"), File(temp_ / "sub/dest"), nullptr, log_));
  EXPECT_TRUE(boost::filesystem::is_directory(temp_ / "sub/dest"));
  EXPECT_TRUE(boost::filesystem::is_empty(temp_ / "sub/dest"));
  EXPECT_NE(
      logText().find("Unpack " + temp_ / "a.zip" + " to " +
                     temp_ / "sub/dest\n" + temp_ / "a.zip" + " not found\n"),
      std::string::npos);
}

// The old content is longer than the new, 100 bytes against 3, so opening without truncation would
// leave 97 old bytes behind and fail the comparison.
TEST_F(ZipUnpackerTest, AnExistingFileIsOverwritten) {
  writeFile(temp_ / "sub/dest/f", std::string(100, 'x'));
  EXPECT_TRUE(unpack({{"f", "new"}}));
  EXPECT_EQ(readFile(temp_ / "sub/dest/f"), "new");
}

// The bad name sits between two good ones to show that the unpacking stops there. "../evil" and
// "a/../../evil", for example, would both land in "sub/evil" if they were joined unchecked.
TEST_F(ZipUnpackerTest, NamesThatLeaveTheDestinationAreRefused) {
  const char* names[] = {
      "../evil",   "a/../../evil", "..\\evil", "a\\..\\..\\evil",
      "/abs/evil", "\\abs\\evil",  "..",       "a/b/../../../evil"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The log grows over the whole loop, so just the part added by this call is searched.
    size_t before = logText().size();
    EXPECT_FALSE(unpack({{"ok", "1"}, {name, "x"}, {"after", "2"}}));
    std::string log = logText().substr(before);
    EXPECT_NE(log.find("Refused entry outside the destination: "),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unpack successful"), std::string::npos);
    EXPECT_FALSE(exists("evil"));
    EXPECT_FALSE(exists("sub/evil"));
    EXPECT_FALSE(exists("sub/dest/after"));  // Nothing after the refusal.
    EXPECT_FALSE(boost::filesystem::exists("/abs/evil"));
  }
}

// Dots are harmful only as a full ".." component: "..b" is an ordinary name, and "a/./c" arrives
// as "a/c".
TEST_F(ZipUnpackerTest, InnerDotsStayInside) {
  EXPECT_TRUE(unpack({{"a/", ""}, {"a/..b", "1"}, {"a/./c", "2"}}));
  EXPECT_EQ(readFile(temp_ / "sub/dest/a/..b"), "1");
  EXPECT_EQ(readFile(temp_ / "sub/dest/a/c"), "2");
}

// Calls the name check alone, with names already in "/" form. An empty name passes here and fails
// later, on opening the output.
TEST_F(ZipUnpackerTest, ContainedNames) {
  struct Case {
    const char* name;
    bool contained;
  } cases[] = {{"a", true},     {"a/b/", true}, {"", true},
               {"a..", true},   {"..", false},  {"../a", false},
               {"a/..", false}, {"/a", false},  {"a/../b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZipUnpacker::isContainedEntryName(c.name), c.contained);
  }
}

// The unpacker creates no parent folder for a file entry, so the first entry cannot be opened.
// That "g" is absent shows the later entries were not tried.
TEST_F(ZipUnpackerTest, AFileBeforeItsFolderEndsTheUnpacking) {
  EXPECT_FALSE(unpack({{"d/f", "x"}, {"d/", ""}, {"g", "y"}}));
  EXPECT_NE(logText().find("Could not open destination file: " +
                           temp_ / "sub/dest/d/f"),
            std::string::npos);
  EXPECT_FALSE(exists("sub/dest/g"));
}

// Joined to an empty name, the destination yields its own path. That is an existing folder, which
// cannot be opened for writing as a file.
TEST_F(ZipUnpackerTest, AnEmptyNameTargetsTheDestinationItself) {
  EXPECT_FALSE(unpack({{"", "x"}}));
  EXPECT_NE(logText().find("Could not open destination file: " +
                           temp_ / "sub/dest\n"),
            std::string::npos);
}

// Both archives must give the same message, although the second one exists.
TEST_F(ZipUnpackerTest, MissingOrBrokenArchives) {
  EXPECT_FALSE(ZipUnpacker::unpackFile(File(temp_ / "none.zip"),
                                       File(temp_ / "dest"), nullptr, log_));
  EXPECT_NE(logText().find(temp_ / "none.zip" + " not found"),
            std::string::npos);
  writeFile(temp_ / "text.zip", "not a zip archive");
  EXPECT_FALSE(ZipUnpacker::unpackFile(File(temp_ / "text.zip"),
                                       File(temp_ / "dest"), nullptr, log_));
  EXPECT_NE(logText().find(temp_ / "text.zip" + " not found"),
            std::string::npos);
}

// Random bytes hardly compress, so offsets 100 to 199 fall well inside the entry's data. The
// damage may surface while reading or as a CRC mismatch on closing; the expected text is the
// prefix common to both messages.
TEST_F(ZipUnpackerTest, CorruptEntryDataFails) {
  std::string data = testing_support::pseudoRandomBytes(20000);
  ASSERT_TRUE(writeZip(temp_ / "a.zip", {{"f", data}}));
  std::string archive = readFile(temp_ / "a.zip");
  // Flip bytes inside the compressed data (after the local header).
  for (size_t i = 100; i < 200; ++i)
    archive[i] = static_cast<char>(archive[i] ^ 0x5a);
  writeFile(temp_ / "a.zip", archive);
  EXPECT_FALSE(ZipUnpacker::unpackFile(File(temp_ / "a.zip"),
                                       File(temp_ / "dest"), nullptr, log_));
  EXPECT_NE(logText().find("Unpack error: "), std::string::npos);
}

}  // namespace
