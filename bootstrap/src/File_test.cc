/*
 * Checks File and LogFile against the real file system, with each test that touches the disk
 * working in a temporary folder of its own. Files are prepared and read back through helpers
 * rather than through File, so an error in File cannot hide itself. The path tests come first and
 * need no disk; then come streams, folder changes, searching, hashing and launching, and last the
 * log. Several tests pin down surprising answers that callers have to know, such as an opening
 * that fails and still returns true.
 */
#include "File.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "LogFile.h"
#include "TestSupport.h"

namespace {

using testing_support::readFile;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

// Turns search results into plain strings, in the order found, because File defines no comparison
// that EXPECT_EQ could use.
std::vector<std::string> pathsOf(const std::vector<File>& files) {
  std::vector<std::string> paths;
  for (const File& file : files)
    paths.push_back(file.getPath());
  return paths;
}

// The function works on text alone: doubled slashes inside a path and "." or ".." parts survive.
// In "//a/b//" the trailing slashes go first, giving "//a/b", and then the leading ones.
TEST(FileTest, SanitizeFilePath) {
  const struct {
    std::string in;
    bool trimLeading;
    std::string out;
  } kCases[] = {
      {"a\\b\\", false, "a/b"},
      {"///", false, ""},
      {"/usr/local/", false, "/usr/local"},
      {"a//b/", false, "a//b"},
      {"./x/../y", false, "./x/../y"},
      {"//a/b//", true, "a/b"},
      {"", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.out, sanitizeFilePath(c.in, c.trimLeading));
  }
}

// Both parts are normalised before they are joined, so "/base/" and "rel/" meet with a single
// slash. A leading slash of the relative part is kept, hence "/base//rel", and an empty base makes
// the result absolute.
TEST(FileTest, JoiningBaseAndRelativePart) {
  const struct {
    std::string base;
    std::string relative;
    std::string out;
  } kCases[] = {
      {"/base", "", "/base"},
      {"/base/", "rel/", "/base/rel"},
      {"/base", "/rel", "/base//rel"},
      {"a\\b", "c\\d\\", "a/b/c/d"},
      {"", "tmp", "/tmp"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.base + " + " + c.relative);
    EXPECT_EQ(c.out, File(File(c.base), c.relative).getPath());
  }
}

TEST(FileTest, CopiesShareThePathButNotTheStream) {
  ScopedTempDir dir;
  File original(dir / "f.txt");
  ASSERT_TRUE(original.openFile(std::ios::out | std::ios::binary));
  File copy(original);
  EXPECT_EQ(original.getPath(), copy.getPath());
  EXPECT_TRUE(original.isFileOpen());
  EXPECT_FALSE(copy.isFileOpen());

  File target(dir / "other");
  ASSERT_TRUE(target.openFile(std::ios::out | std::ios::binary));
  // From here the path and the stream disagree: the path names "third" while the stream still
  // belongs to "other".
  target = File(dir / "third");
  EXPECT_EQ(dir / "third", target.getPath());
  EXPECT_TRUE(target.isFileOpen());  // Assignment leaves the stream alone.
}

// A missing path answers false to every query, isWriteable() included, so that answer alone does
// not tell a read-only item from an absent one.
TEST(FileTest, QueriesOnFilesFoldersAndMissingPaths) {
  ScopedTempDir dir;
  writeFile(dir / "file", "x");
  File file(dir / "file"), folder(dir.path()), missing(dir / "missing");
  EXPECT_TRUE(file.exist());
  EXPECT_TRUE(file.isFile());
  EXPECT_FALSE(file.isDirectory());
  EXPECT_TRUE(folder.exist());
  EXPECT_FALSE(folder.isFile());
  EXPECT_TRUE(folder.isDirectory());
  EXPECT_FALSE(missing.exist());
  EXPECT_FALSE(missing.isFile());
  EXPECT_FALSE(missing.isDirectory());
  EXPECT_TRUE(file.isWriteable());
  EXPECT_TRUE(folder.isWriteable());
  EXPECT_FALSE(missing.isWriteable());
}

TEST(FileTest, StreamOperationsRefuseFolders) {
  ScopedTempDir dir;
  File folder(dir.path());
  EXPECT_FALSE(folder.openFile(std::ios::in | std::ios::binary));
  EXPECT_FALSE(folder.isFileOpen());
  folder.write("abc", 3);  // Nothing happens, nothing crashes.
  folder.flush();

  // An opening that fails for another reason still answers true.
  File inMissingFolder(dir / "no/such/file");
  // A caller that needs to know whether the file is usable has to ask isFileOpen() as well.
  EXPECT_TRUE(inMissingFolder.openFile(std::ios::out | std::ios::binary));
  EXPECT_FALSE(inMissingFolder.isFileOpen());
}

TEST(FileTest, WriteAndInsertGoToTheFile) {
  ScopedTempDir dir;
  {
    // The inner scope destroys the File, and so closes its stream, before the contents are read
    // back.
    File file(dir / "out");
    ASSERT_TRUE(file.openFile(std::ios::out | std::ios::binary));
    // The explicit length carries the zero byte through; text measured by its terminator would end
    // after "a".
    file.write("a\0b", 3);
    // The first insertion returns the underlying std::ostream, so 42 goes to the stream directly
    // and not through File.
    file << std::string("-") << 42;
    file.flush();
  }
  // Six bytes are expected: "a", zero, "b", "-", "4" and "2". The length is needed here too, or
  // the expected string would stop at the zero.
  EXPECT_EQ(std::string("a\0b-42", 6), readFile(dir / "out"));
}

TEST(FileTest, MakingAndRemovingFolders) {
  ScopedTempDir dir;
  File deep(dir / "a/b/c");
  EXPECT_FALSE(deep.mkDir());  // No missing parents.
  EXPECT_TRUE(deep.mkDirs());
  EXPECT_TRUE(deep.isDirectory());
  EXPECT_TRUE(deep.mkDirs());  // An existing folder counts as success.

  // A file at the bottom means that removing "a" has to empty three nested folders first.
  writeFile(dir / "a/b/c/file", "x");
  EXPECT_TRUE(File(dir / "a").remove());
  EXPECT_FALSE(File(dir / "a").exist());
  // Removing something that is already gone counts as a failure, unlike making a folder that
  // already exists.
  EXPECT_FALSE(File(dir / "a").remove());
}

// Covers a link met while a tree is being emptied and a link that is itself the path to remove. In
// both cases the link goes and the folder it points at keeps its contents.
TEST(FileTest, RemoveNeverFollowsLinks) {
  ScopedTempDir dir;
  writeFile(dir / "outside/keep", "precious");
  writeFile(dir / "tree/file", "x");
  ASSERT_EQ(0, symlink((dir / "outside").c_str(), (dir / "tree/link").c_str()));
  ASSERT_EQ(0, symlink((dir / "outside").c_str(), (dir / "toplink").c_str()));

  EXPECT_TRUE(File(dir / "tree").remove());
  EXPECT_FALSE(File(dir / "tree").exist());
  EXPECT_TRUE(File(dir / "toplink").remove());
  EXPECT_EQ("precious", readFile(dir / "outside/keep"));
}

TEST(FileTest, MoveNeverReplaces) {
  ScopedTempDir dir;
  writeFile(dir / "from", "new");
  writeFile(dir / "to", "old");
  File from(dir / "from");
  // A refused move must leave both sides as they were, so source and target are both read back.
  EXPECT_FALSE(from.move(dir / "to"));
  EXPECT_EQ("old", readFile(dir / "to"));
  EXPECT_EQ("new", readFile(dir / "from"));

  EXPECT_TRUE(from.move(dir / "moved"));
  EXPECT_EQ("new", readFile(dir / "moved"));
  EXPECT_EQ(dir / "from", from.getPath());  // Keeps its old path.
  EXPECT_FALSE(from.exist());
}

TEST(FileTest, SetExecutableFlagSets0755) {
  ScopedTempDir dir;
  writeFile(dir / "tool", "#!/bin/sh\n");
  // Starting from 0600 means the call has to add bits for owner, group and others; a file that was
  // 0755 already would prove nothing.
  ASSERT_EQ(0, chmod((dir / "tool").c_str(), 0600));
  File tool(dir / "tool");
  EXPECT_TRUE(tool.setExecutableFlag());
  struct stat info;
  ASSERT_EQ(0, stat(tool.getPath().c_str(), &info));
  // The mask drops the file type from st_mode but keeps the set-id and sticky bits, so these must
  // be clear too.
  EXPECT_EQ(0755u, info.st_mode & 07777);
  EXPECT_FALSE(File(dir / "missing").setExecutableFlag());
}

// The comparisons hold only if the temporary folder's own path contains no symbolic links, since
// those would be resolved as well.
TEST(FileTest, AbsolutePaths) {
  ScopedTempDir dir;
  ASSERT_TRUE(File(dir / "a/b").mkDirs());
  ASSERT_EQ(0, symlink((dir / "a/b").c_str(), (dir / "link").c_str()));
  EXPECT_EQ(dir / "a/b", File(dir / "a/./b/../b").getAbsolutePath());
  EXPECT_EQ(dir / "a/b", File(dir / "link").getAbsolutePath());
  {
    testing_support::ScopedCurrentDirectory cwd(dir.path());
    EXPECT_EQ(dir / "a", File("a").getAbsolutePath());
    // A path that cannot be resolved comes back unchanged.
    EXPECT_EQ("./runtime/jre-x64/bin/java",
              File("./runtime/jre-x64/bin/java").getAbsolutePath());
    EXPECT_EQ("", File("").getAbsolutePath());
  }
  // "~" is expanded from HOME, which is pointed at the temporary folder so that the result does
  // not depend on the user running the test.
  testing_support::ScopedEnvironment home("HOME", dir.path().c_str());
  EXPECT_EQ(dir / "a", File("~/a").getAbsolutePath());
}

TEST(FileTest, CreateDirectoryAndGetFullPath) {
  ScopedTempDir dir;
  testing_support::ScopedCurrentDirectory cwd(dir.path());
  File fresh("new/folder");
  EXPECT_EQ(dir / "new/folder", fresh.createDirectoryAndGetFullPath());
  EXPECT_TRUE(File(dir / "new/folder").isDirectory());

  writeFile(dir / "plain", "x");
  // A regular file stands where the parent folder would have to be, so nothing can be created and
  // the relative path comes back.
  File blocked("plain/below");
  EXPECT_EQ("plain/below", blocked.createDirectoryAndGetFullPath());
}

TEST(FileTest, FindFilesMatchesFoldersOnFullPathsAndFilesOnNames) {
  ScopedTempDir dir;
  ASSERT_TRUE(File(dir / "base/x_tmp/inner_tmp").mkDirs());
  ASSERT_TRUE(File(dir / "base/tmp_x").mkDirs());
  writeFile(dir / "base/a_tmp", "file");
  writeFile(dir / "base/tmpfile", "file");
  writeFile(dir / "base/x_tmp/deep_tmp", "file");
  File base(dir / "base");

  std::vector<File> folders;
  // "tmp_x" contains the text but does not end with it, and "inner_tmp" lies one level too deep
  // for a search that is not recursive.
  base.findFiles(File::DirectoriesOnly,
                 FindFilesPatterns::mFilesSuffixedWith_tmp, false, folders);
  EXPECT_EQ(std::vector<std::string>{dir / "base/x_tmp"}, pathsOf(folders));

  std::vector<File> files;
  base.findFiles(File::FilesOnly, FindFilesPatterns::mFilesSuffixedWith_tmp,
                 false, files);
  EXPECT_EQ(std::vector<std::string>{dir / "base/a_tmp"}, pathsOf(files));

  // "*tmp*" on a full path would match every entry below a folder named
  // with tmp; on bare names only those that contain it.
  std::vector<File> containing;
  base.findFiles(File::FilesOnly, FindFilesPatterns::mFilesContainingTmp, false,
                 containing);
  std::vector<std::string> paths = pathsOf(containing);
  // The order in which a folder lists its entries is not fixed, so the result is sorted before it
  // is compared.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(
      (std::vector<std::string>{dir / "base/a_tmp", dir / "base/tmpfile"}),
      paths);

  // Recursive and both kinds: a level's folders (each followed by what lies
  // inside it) come before that level's files.
  std::vector<File> all;
  // Zero is neither of the two enumerators and asks for folders and files together.
  base.findFiles(static_cast<File::FileSearchType>(0),
                 FindFilesPatterns::mFilesSuffixedWith_tmp, true, all);
  std::vector<std::string> allPaths = pathsOf(all);
  // No sorting is needed here: each level has one matching folder and one matching file at most,
  // which leaves a single possible order.
  ASSERT_EQ(4u, allPaths.size());
  EXPECT_EQ(dir / "base/x_tmp", allPaths[0]);
  EXPECT_EQ(dir / "base/x_tmp/inner_tmp", allPaths[1]);
  EXPECT_EQ(dir / "base/x_tmp/deep_tmp", allPaths[2]);
  EXPECT_EQ(dir / "base/a_tmp", allPaths[3]);

  std::vector<File> none;
  File(dir / "missing")
      .findFiles(File::FilesOnly, FindFilesPatterns::mAllFiles, true, none);
  EXPECT_TRUE(none.empty());
}

// An empty file has a real hash, that of zero bytes, so an empty result means only that there was
// no regular file to read.
TEST(FileTest, GetSHA1) {
  ScopedTempDir dir;
  writeFile(dir / "empty", "");
  writeFile(dir / "abc", "abc");
  EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709",
            File(dir / "empty").getSHA1());
  File abc(dir / "abc");
  // The stream is opened on purpose, to show that hashing leaves it closed.
  ASSERT_TRUE(abc.openFile(std::ios::in | std::ios::binary));
  EXPECT_EQ("a9993e364706816aba3e25717850c26c9cd0d89d", abc.getSHA1());
  EXPECT_FALSE(abc.isFileOpen());
  EXPECT_EQ("", File(dir.path()).getSHA1());
  EXPECT_EQ("", File(dir / "missing").getSHA1());
}

TEST(FileTest, LaunchApplication) {
  ScopedTempDir dir;
  LogFile log(dir / "log.txt", false, false);
  File shell("/bin/sh");
  // The output name is relative, so out.txt appears in the temporary folder only if the child
  // really started there. Waiting is needed because the file is read straight afterwards.
  EXPECT_TRUE(
      shell.launchApplication({"-c", "pwd > out.txt"}, dir.path(), true, log));
  EXPECT_EQ(dir.path() + "\n", readFile(dir / "out.txt"));

  File missing(dir / "no-such-program");
  EXPECT_FALSE(missing.launchApplication({}, "", true, log));
  // The log is still open, so this reading depends on lines being flushed as they are written. The
  // failed launch must have left its line as well.
  std::string text = readFile(dir / "log.txt");
  EXPECT_NE(std::string::npos,
            text.find("Launch directory " + dir.path() + "\n"));
  EXPECT_NE(std::string::npos, text.find("Launch file: /bin/sh\n"));
  EXPECT_NE(std::string::npos,
            text.find("Launch file: " + missing.getPath() + "\n"));
}

TEST(LogFileTest, StartsWithByteOrderMarkAndWritesPlainLines) {
  ScopedTempDir dir;
  const std::string path = dir / "nativelog.txt";
  // Older contents must vanish, because the log is opened without appending.
  writeFile(path, "an older run\n");
  {
    LogFile log(path, false, false);
    log << "Native Launcher Version: "
        << "7-dev" << std::endl;
    log << 42 << " and " << std::string("text") << std::endl;
    // Flushed line by line: readable before the log is closed.
    EXPECT_EQ("\xEF\xBB\xBFNative Launcher Version: 7-dev\n42 and text\n",
              readFile(path));
  }
  EXPECT_EQ("\xEF\xBB\xBFNative Launcher Version: 7-dev\n42 and text\n",
            readFile(path));
}

TEST(LogFileTest, AppendingWritesASecondMark) {
  ScopedTempDir dir;
  const std::string path = dir / "log.txt";
  {
    LogFile log(path, false, false);
    log << "one" << std::endl;
  }
  {
    LogFile log(path, true, false);
    log << "two" << std::endl;
  }
  // A hexadecimal escape takes in every hexadecimal digit that follows. "o" and "t" end it here; a
  // line starting with "a" to "f" or a digit would need a split literal.
  EXPECT_EQ("\xEF\xBB\xBFone\n\xEF\xBB\xBFtwo\n", readFile(path));
}

// Even opening the log must leave no trace, so the test looks for the file itself and not just for
// its contents.
TEST(LogFileTest, DisabledLogCreatesNoFile) {
  ScopedTempDir dir;
  {
    LogFile log(dir / "log.txt", false, true);
    log << "dropped"
        << " too" << std::endl;
    log.writeLine("dropped");
  }
  EXPECT_FALSE(File(dir / "log.txt").exist());
}

TEST(LogFileTest, UnopenableLogDropsLines) {
  ScopedTempDir dir;
  // The log does not create missing parent folders; it carries on without a file.
  LogFile log(dir / "missing-folder/log.txt", false, false);
  log << "dropped" << std::endl;  // Must not crash.
  EXPECT_FALSE(File(dir / "missing-folder").exist());
}

}  // namespace
