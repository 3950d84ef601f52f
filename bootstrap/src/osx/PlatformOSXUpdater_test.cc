// The installation of a new native launcher over the bundle.

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "ArchiveFixtures.h"
#include "TaskFixture.h"
#include "UpdateLauncherTask.h"

namespace {

using testing_support::isExecutable;
using testing_support::readFile;
using testing_support::writeFile;
using testing_support::writeZip;
namespace fs = boost::filesystem;

// Lays out an installed bundle below temp_ in which each file holds "old", so a test can tell a
// kept file from a replaced or removed one. unpackUpdater names what it removes relative to the
// working directory, so that directory has to be contents_ by the time a test calls it.
class UnpackUpdaterTest : public testing_support::TaskFixture {
 protected:
  UnpackUpdaterTest() {
    contents_ = temp_ / "B.app/Contents";
    for (const char* item : {"MacOS/launcher", "runtime/jre-x64/v/bin/java",
                             "game/g", "launcher.jar", "Updater.app/u"})
      writeFile(contents_ + "/" + item, "old");
    // Both options are answered with their values as given, so the test program's own location
    // plays no part and "exe" need not exist.
    std::vector<std::string> args = {"/p", "--nativeExecutable", temp_ / "exe",
                                     "--nativeStartupPath", contents_};
    bundleSettings_ = std::make_unique<Settings>(&platform_, args);
    bundleSettings_->javaVersion = "v";
  }

  std::string contents_;
  std::unique_ptr<Settings> bundleSettings_;
};

TEST_F(UnpackUpdaterTest, ReplacesTheBundleContents) {
  // Each folder has an entry ahead of its contents. The case "file before its folder" in the next
  // test shows that an archive without such entries is refused.
  ASSERT_TRUE(writeZip(temp_ / "update.zip",
                       {{"Contents/", ""},
                        {"Contents/MacOS/", ""},
                        {"Contents/MacOS/launcher", "new launcher"},
                        {"Contents/runtime/", ""},
                        {"Contents/runtime/jre-x64/", ""},
                        {"Contents/runtime/jre-x64/v/", ""},
                        {"Contents/runtime/jre-x64/v/bin/", ""},
                        {"Contents/runtime/jre-x64/v/bin/java", "new java"}}));
  platform_.unpackUpdater(File(temp_ / "update.zip"), *bundleSettings_,
                          window_);
  EXPECT_EQ(readFile(contents_ + "/MacOS/launcher"), "new launcher");
  EXPECT_TRUE(isExecutable(contents_ + "/MacOS/launcher"));
  EXPECT_EQ(readFile(contents_ + "/runtime/jre-x64/v/bin/java"), "new java");
  EXPECT_TRUE(isExecutable(contents_ + "/runtime/jre-x64/v/bin/java"));
  // The archive brings nothing under these names, yet they go: unpackUpdater plans their removal
  // whatever was unpacked. "runtime" is on the same list and exists again only because the archive
  // holds one.
  for (const char* removed : {"game", "launcher.jar", "Updater.app"}) {
    SCOPED_TRACE(removed);
    EXPECT_FALSE(fs::exists(contents_ + "/" + removed));
  }
  EXPECT_FALSE(fs::exists(temp_ / "update.zip"));
  EXPECT_TRUE(contains("Java bin dir: ./runtime/jre-x64/v/bin\n"));
}

TEST_F(UnpackUpdaterTest, ABadArchiveKeepsTheInstalledLauncher) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> entries;
  } cases[] = {
      {"leaves the destination", {{"Contents/", ""}, {"../../evil", "x"}}},
      {"backslash escape", {{"..\\..\\evil", "x"}}},
      {"file before its folder", {{"Contents/MacOS/launcher", "new"}}},
  };
  // The cases share one installed bundle, so each also depends on the one before having left it
  // untouched.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each case, because unpackUpdater deletes the archive after a failure too.
    ASSERT_TRUE(writeZip(temp_ / "update.zip", c.entries));
    platform_.unpackUpdater(File(temp_ / "update.zip"), *bundleSettings_,
                            window_);
    EXPECT_EQ(readFile(contents_ + "/MacOS/launcher"), "old");
    EXPECT_EQ(readFile(contents_ + "/runtime/jre-x64/v/bin/java"), "old");
    EXPECT_EQ(readFile(contents_ + "/launcher.jar"), "old");
    EXPECT_FALSE(fs::exists(temp_ / "evil"));
    EXPECT_TRUE(contains("the installed launcher is kept"));
  }
  // Neither is a missing archive a reason to remove anything.
  platform_.unpackUpdater(File(temp_ / "none.zip"), *bundleSettings_, window_);
  // Removals are planned only once unpacking has succeeded, so a failed unpackZip leaves even
  // "game" in place.
  EXPECT_EQ(readFile(contents_ + "/game/g"), "old");
}

// A link in the archive takes the place of what is installed under its name
// as a whole, also where a folder was installed: it is not entered as one.
TEST_F(UnpackUpdaterTest, ALinkReplacesAnInstalledFolder) {
  if (system("zip -v > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "zip is not installed";
  const std::string versions = "Frameworks/launcher.framework/Versions";
  // Installed as a real folder, so planOverlay has folders of one name on both sides unless it
  // sees that the archive's item is a link.
  writeFile(contents_ + "/" + versions + "/Current/launcher", "old");
  const std::string tree = temp_ / "tree";
  writeFile(tree + "/Contents/" + versions + "/B/launcher", "new");
  // The target is relative, so the link leads to the "B" beside it both in the tree and after
  // installation.
  ASSERT_EQ(
      0, symlink("B", (tree + "/Contents/" + versions + "/Current").c_str()));
  // With -y the link is stored as a link. Without it "Current" would arrive as a folder and be
  // merged, and the link branch would go untested.
  const std::string command =
      "cd '" + tree + "' && zip -q -r -y ../update.zip Contents";
  ASSERT_EQ(0, system(command.c_str())) << command;

  EXPECT_TRUE(platform_.unpackUpdater(File(temp_ / "update.zip"),
                                      *bundleSettings_, window_));
  EXPECT_TRUE(fs::is_symlink(contents_ + "/" + versions + "/Current"));
  EXPECT_EQ("new", readFile(contents_ + "/" + versions + "/Current/launcher"));
  EXPECT_EQ("new", readFile(contents_ + "/" + versions + "/B/launcher"));
}

TEST_F(UnpackUpdaterTest, TheUpdateTaskGoesOnOnThisPlatform) {
  // An archive that brings nothing still counts as installed: its empty "Contents" merges with the
  // installed one and adds no replacement, while the fixed removals are committed.
  ASSERT_TRUE(writeZip(temp_ / "update.zip", {{"Contents/", ""}}));
  UpdateLauncherTask task(temp_ / "update.zip", nullptr, log_, factory_);
  EXPECT_TRUE(
      task.run(*runner_, &platform_, window_, *bundleSettings_, nullptr));
  EXPECT_FALSE(fs::exists(contents_ + "/game"));
}

}  // namespace
