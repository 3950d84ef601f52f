/*
 * Tests moving, exchanging and creating files against real folders, and the path functions by
 * comparing strings alone. ScopedFolder gives each file test a fresh tree, which writeText,
 * readText and modeOf fill and inspect. Identity strings taken before and after an operation tell
 * a renamed item from a copy with the same contents.
 */
#include "foundation/FileManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "foundation/MainBundle.h"
#include "test_support/scoped_temp_dir.h"

namespace {

namespace fs = boost::filesystem;

// A fresh folder below the test's temporary folder, or below `base` (a
// second file system), removed with its tree.
class ScopedFolder {
 public:
  // An empty base selects temp_, so temp_ has to be declared, and thus constructed, before path_;
  // the random suffix keeps folders apart when base is shared, as /dev/shm is.
  explicit ScopedFolder(const fs::path& base = fs::path())
      : path_(((base.empty() ? temp_.path() : base) /
               fs::unique_path("filemanager-%%%%%%%%"))
                  .string()) {
    fs::create_directories(path_);
  }
  ~ScopedFolder() {
    boost::system::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const {
    return path_ + "/" + name;
  }
  const std::string& path() const { return path_; }

 private:
  tessaline_test::ScopedTempDir temp_{"filemanager"};
  std::string path_;
};

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so a match with non-empty text also shows
// that the file exists.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

// lstat looks at a symbolic link itself, not its target. 07777 keeps the permission bits with
// set-id and sticky, and a missing path gives 0.
unsigned modeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(FileManagerTest, MoveWithinAFileSystemNeverReplaces) {
  ScopedFolder folder;
  writeText(folder / "a", "a");
  writeText(folder / "b", "b");
  EXPECT_FALSE(foundation::moveItem(folder / "a", folder / "b"));
  EXPECT_EQ("b", readText(folder / "b"));
  // The same identity under the new name shows that the item was renamed rather than copied; a
  // path with nothing there gives an empty one.
  const std::string identity = foundation::itemIdentity(folder / "a");
  EXPECT_TRUE(foundation::moveItem(folder / "a", folder / "c"));
  EXPECT_EQ(identity, foundation::itemIdentity(folder / "c"));
  EXPECT_EQ("", foundation::itemIdentity(folder / "a"));
}

TEST(FileManagerTest, MoveAcrossFileSystemsCopiesTheWholeTree) {
  ScopedFolder target;
  ScopedFolder source("/dev/shm");
  struct stat a, b;
  // On a single device the moves below would not cross file systems, and the copying would go
  // untested.
  if (stat(source.path().c_str(), &a) != 0 ||
      stat(target.path().c_str(), &b) != 0 || a.st_dev == b.st_dev)
    GTEST_SKIP() << "/dev/shm is not a file system of its own here";

  writeText(source / "tree/bin/java", "java");
  chmod((source / "tree/bin/java").c_str(), 0755);
  writeText(source / "tree/lib/data", "data");
  chmod((source / "tree/lib/data").c_str(), 0640);
  // The link is relative and must arrive as the same text, not resolved or replaced by the file it
  // names.
  ASSERT_EQ(0, symlink("bin/java", (source / "tree/link").c_str()));
  writeText(source / "single", "one file");

  EXPECT_TRUE(foundation::moveItem(source / "tree", target / "tree"));
  EXPECT_TRUE(foundation::moveItem(source / "single", target / "single"));
  EXPECT_EQ("java", readText(target / "tree/bin/java"));
  EXPECT_EQ(0755u, modeOf(target / "tree/bin/java"));
  EXPECT_EQ(0640u, modeOf(target / "tree/lib/data"));
  EXPECT_EQ("bin/java", fs::read_symlink(target / "tree/link").string());
  EXPECT_EQ("one file", readText(target / "single"));
  EXPECT_FALSE(fs::exists(source / "tree"));
  EXPECT_FALSE(fs::exists(source / "single"));
  // Nothing but the moved items is left beside them.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(target.path()),
                             fs::directory_iterator()));

  // An existing target is never replaced, from another file system neither.
  writeText(source / "again", "new");
  EXPECT_FALSE(foundation::moveItem(source / "again", target / "single"));
  EXPECT_EQ("one file", readText(target / "single"));
  EXPECT_EQ("new", readText(source / "again"));
}

TEST(FileManagerTest, ExchangeSwapsItemsOfEitherKind) {
  ScopedFolder folder;
  writeText(folder / "file", "file");
  writeText(folder / "dir/inner", "inner");
  const std::string fileIdentity = foundation::itemIdentity(folder / "file");
  // Starting from true shows that a successful exchange clears the flag.
  bool unsupported = true;
  ASSERT_TRUE(
      foundation::exchangeItems(folder / "file", folder / "dir", &unsupported));
  EXPECT_FALSE(unsupported);
  EXPECT_EQ("inner", readText(folder / "file/inner"));
  EXPECT_EQ("file", readText(folder / "dir"));
  EXPECT_EQ(fileIdentity, foundation::itemIdentity(folder / "dir"));

  // A missing item is an ordinary failure, so the flag stays false and the existing side keeps its
  // contents.
  EXPECT_FALSE(foundation::exchangeItems(folder / "dir", folder / "missing",
                                         &unsupported));
  EXPECT_FALSE(unsupported);
  EXPECT_EQ("file", readText(folder / "dir"));
}

TEST(FileManagerTest, CreateFileReplacesTheWholeContents) {
  ScopedFolder folder;
  EXPECT_TRUE(foundation::createFile(folder / "f", "first"));
  // The second text is shorter, so overwriting without truncation would show as 2irst. The count
  // of one entry below shows that no temporary file stays behind.
  EXPECT_TRUE(foundation::createFile(folder / "f", "2"));
  EXPECT_EQ("2", readText(folder / "f"));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(folder.path()),
                             fs::directory_iterator()));
  EXPECT_FALSE(foundation::createFile(folder / "no/such/folder/f", "x"));
}

TEST(FileManagerTest, StandardizePath) {
  const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"/a/./b/../c", "/a/c"},
      {"/a//b/", "/a/b"},
      {"/..", "/"},
      {"a/../..", ".."},
      {"./x", "x"},
      {".", "."},
      {"/", "/"},
      {"../a/b/..", "../a"},
      {"", ""},
  };
  // The cases expect a/../.. to cancel a and keep the surplus .., whereas /.. stays at the root
  // because nothing lies above it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, foundation::standardizePath(c.in));
  }
}

TEST(FileManagerTest, ExpandTilde) {
  // A leading ~ takes HOME when it stands alone or before a slash; another user's name or a later
  // ~ passes through.
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ("/home/u", foundation::expandTilde("~"));
  EXPECT_EQ("/home/u/x", foundation::expandTilde("~/x"));
  EXPECT_EQ("~other/x", foundation::expandTilde("~other/x"));
  EXPECT_EQ("a/~", foundation::expandTilde("a/~"));
}

TEST(MainBundleTest, BundleFromExecutablePath) {
  const struct {
    const char* executable;
    const char* bundle;
  } kCases[] = {
      {"/x/Tessaline.app/Contents/MacOS/bootstrap", "/x/Tessaline.app"},
      {"/x/Contents/MacOS/bootstrap", "/x/Contents/MacOS"},
      {"/usr/bin/tool", "/usr/bin"},
      {"/tool", "/"},
  };
  // The bundle is the folder three levels above the executable if it ends in .app; otherwise the
  // executable's own folder is expected, as for /x/Contents/MacOS/bootstrap.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.executable);
    EXPECT_EQ(c.bundle, foundation::bundlePathForExecutable(c.executable));
  }
}

}  // namespace
