#include "ZipUnpacker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

// Archives made by the real `zip` from files with real modes and links.
class ZipToolTest : public ZipUnpackerTest {
 protected:
  void SetUp() override {
    if (system("zip -v > /dev/null 2>&1") != 0)
      GTEST_SKIP() << "zip is not installed";
  }
  // Zips the folder "tree" (links stored as links) and unpacks it.
  bool zipAndUnpack() {
    const std::string command =
        "cd '" + temp_ / "tree" + "' && zip -q -r -y ../tool.zip .";
    EXPECT_EQ(0, system(command.c_str())) << command;
    return ZipUnpacker::unpackFile(File(temp_ / "tool.zip"),
                                   File(temp_ / "out"), nullptr, log_);
  }
  static unsigned modeOf(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
};

TEST_F(ZipToolTest, FilesKeepTheirStoredModes) {
  const mode_t mask = umask(022);
  const struct {
    const char* name;
    unsigned stored;
    unsigned extracted;
  } kCases[] = {
      {"program", 0755, 0755},         {"data", 0644, 0644},
      {"private", 0700, 0700},         {"read-only", 0444, 0444},
      {"set-user-id", 04755, 0755},    {"set-group-id-sticky", 03755, 0755},
      {"everyone-writes", 0777, 0755},  // Not beyond the creation mask.
  };
  for (const auto& c : kCases) {
    writeFile(temp_ / ("tree/bin/" + std::string(c.name)), c.name);
    ASSERT_EQ(0, chmod((temp_ / ("tree/bin/" + std::string(c.name))).c_str(),
                       c.stored));
  }
  EXPECT_TRUE(zipAndUnpack());
  umask(mask);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.extracted, modeOf(temp_ / ("out/bin/" + std::string(c.name))));
    EXPECT_EQ(c.name, readFile(temp_ / ("out/bin/" + std::string(c.name))));
  }
}

// A link whose target stays inside the destination is made as a link; any
// other is skipped, and the log names it.
TEST_F(ZipToolTest, LinksInsideAreMadeOthersSkipped) {
  writeFile(temp_ / "tree/lib/libjvm.so", "jvm");
  writeFile(temp_ / "outside", "outside");
  const struct {
    const char* name;
    const char* target;
    bool made;
  } kCases[] = {
      {"lib/current", "libjvm.so", true},
      {"top", "lib/libjvm.so", true},
      {"here", ".", true},
      {"lib/up", "../lib/libjvm.so", false},
      {"escape", "../outside", false},
      {"deep/escape", "../../../outside", false},
      {"absolute", "/etc/passwd", false},
      {"backslashes", "..\\..\\outside", false},
  };
  for (const auto& c : kCases) {
    boost::filesystem::create_directories(
        boost::filesystem::path(temp_ / ("tree/" + std::string(c.name)))
            .parent_path());
    ASSERT_EQ(0, symlink(c.target,
                         (temp_ / ("tree/" + std::string(c.name))).c_str()));
  }
  EXPECT_TRUE(zipAndUnpack());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = temp_ / ("out/" + std::string(c.name));
    EXPECT_EQ(c.made, boost::filesystem::is_symlink(path));
    if (c.made) {
      EXPECT_EQ(c.target, boost::filesystem::read_symlink(path).string());
    } else {
      EXPECT_FALSE(
          boost::filesystem::exists(boost::filesystem::symlink_status(path)));
      EXPECT_NE(std::string::npos,
                logText().find(std::string("Skipped link ") + c.name + " -> "));
    }
  }
  EXPECT_EQ("jvm", readFile(temp_ / "out/lib/current"));
  EXPECT_EQ("jvm", readFile(temp_ / "out/top"));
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
