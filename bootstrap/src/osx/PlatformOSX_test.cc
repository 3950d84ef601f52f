/*
 * Exercises the desktop's platform layer on real folders in a temporary directory, which is also
 * the working directory because the runtime lookup starts from ".". The tests cover the fixed
 * answers, the paths taken from options and environment, the choice of a runtime and the clean-up
 * of old ones. Messages are checked by reading back the log file, and alerts through a recorder.
 * The crash test installs hooks in a static pointer of StagedReplacement, which the fixture clears
 * after each test.
 */
#include "osx/PlatformOSX.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "CrashSimulation.h"
#include "LogFile.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "TestSupport.h"
#include "foundation/test/ScopedAlertRecorder.h"

namespace {

using testing_support::readFile;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

class PlatformOSXTest : public testing::Test {
 protected:
  PlatformOSXTest()
      : cwd_(temp_.path()),
        log_(temp_ / "log.txt", false, false),
        platform_(log_) {}
  // The hooks are a local of the test that sets them, so the static pointer must not outlive that
  // test. TearDown also runs when an ASSERT ends the test early.
  void TearDown() override { StagedReplacement::testHooks = nullptr; }

  // Members are destroyed in reverse order, so the folder outlasts the working-directory guard and
  // the log file inside it. platform_ comes last because it is built on log_.
  ScopedTempDir temp_;
  ScopedCurrentDirectory cwd_;
  LogFile log_;
  PlatformOSX platform_;
};

TEST_F(PlatformOSXTest, FixedAnswers) {
  EXPECT_EQ("osx", platform_.getPlatformName());
  EXPECT_TRUE(platform_.is64Compatible());
  EXPECT_EQ("bin/java", platform_.getJavaExecutablePath());
  EXPECT_FALSE(platform_.shouldUseJar());
  EXPECT_FALSE(platform_.isWindows());
  EXPECT_TRUE(platform_.isOSX());
  // A position of 0 means the text begins with "OSX "; the version after it depends on the
  // machine.
  EXPECT_EQ(0u, platform_.getOSFriendlyName().find("OSX "));
  EXPECT_EQ("./runtime/jre-x64", platform_.getJavaDir(true, ".").getPath());
  EXPECT_EQ("base/runtime/jre-x32",
            platform_.getJavaDir(false, "base").getPath());
}

TEST_F(PlatformOSXTest, AppDataFolderFollowsXdg) {
  testing_support::ScopedEnvironment xdg("XDG_DATA_HOME", "/data/home");
  EXPECT_EQ("/data/home/tessaline", getOSXAppFolder());
  EXPECT_EQ("/data/home/tessaline", platform_.getAppDataFolder());
  // A relative value counts as unset, as the XDG base directory rules ask, so the folder falls
  // back to ".local/share" below HOME.
  testing_support::ScopedEnvironment relative("XDG_DATA_HOME", "relative");
  testing_support::ScopedEnvironment home("HOME", "/home/someone");
  EXPECT_EQ("/home/someone/.local/share/tessaline", getOSXAppFolder());
}

TEST_F(PlatformOSXTest, ExecutableAndApplicationFolderOptions) {
  char self[PATH_MAX];
  ASSERT_TRUE(realpath("/proc/self/exe", self));
  // The first of two equal options wins. An option in last place has no value and counts as not
  // given: for {"/p", "--nativeExecutable"} it is found at i = 1, and i + 1 equals the size of 2,
  // so the running program's path is the answer.
  const struct {
    std::vector<std::string> args;
    std::string executable;
  } kCases[] = {
      {{"/p", "--nativeExecutable", "/given/exe"}, "/given/exe"},
      {{"/p", "--nativeExecutable", "/a", "--nativeExecutable", "/b"}, "/a"},
      {{"/p", "--nativeExecutable"}, self},
      {{"/p"}, self},
  };
  for (const auto& c : kCases) {
    // The argument counts 3, 5, 2 and 1 differ, so the count alone identifies the failing case.
    SCOPED_TRACE(c.args.size());
    EXPECT_EQ(c.executable, platform_.getApplicationExecutableName(c.args));
  }
  EXPECT_EQ("/app/Contents",
            platform_.getApplicationDir(
                {"/p", "--nativeStartupPath", "/app/Contents"}));
  // Without a value: the main bundle's "Contents"; the test program is not in
  // a bundle, so its bundle is its own folder.
  std::string folder(self);
  folder.resize(folder.find_last_of('/'));
  EXPECT_EQ(folder + "/Contents",
            platform_.getApplicationDir({"/p", "--nativeStartupPath"}));
}

TEST_F(PlatformOSXTest, LatestJavaIsTheFirstListedFolder) {
  EXPECT_EQ("", platform_.getLatestJava(true, ""));  // No runtime folder.
  ASSERT_TRUE(File("runtime/jre-x64").mkDirs());
  // A plain file beside the runtimes must not be taken for one; the lookup still answers with an
  // empty name.
  writeFile(temp_ / "runtime/jre-x64/a-file", "not a runtime");
  EXPECT_EQ("", platform_.getLatestJava(true, ""));
  ASSERT_TRUE(File("runtime/jre-x64/jre1.8.0_25").mkDirs());
  ASSERT_TRUE(File("runtime/jre-x64/jre1.8.0_51").mkDirs());
  // The expected name is taken from the same listing the lookup uses, not from the higher version
  // number, since findFiles may list the two folders in either order.
  std::vector<File> listed;
  File("./runtime/jre-x64")
      .findFiles(File::DirectoriesOnly, FindFilesPatterns::mAllFiles, false,
                 listed);
  ASSERT_EQ(2u, listed.size());
  std::string first =
      listed[0].getPath().substr(listed[0].getPath().find_last_of('/') + 1);
  // The base argument is ignored: the lookup is always below ".".
  EXPECT_EQ(first, platform_.getLatestJava(true, "/elsewhere"));
  // The 32-bit lookup goes to "runtime/jre-x32", which does not exist here, so the 64-bit runtimes
  // are not offered in its place.
  EXPECT_EQ("", platform_.getLatestJava(false, ""));
}

// A staging, its kept items and a runtime being removed are no runtimes, and
// may be partial: the lookup passes over them.
TEST_F(PlatformOSXTest, LatestJavaPassesOverLeftovers) {
  // The mark "_tmp" rules a folder out at the end of its name, before a further suffix or in the
  // middle. Each has a "bin" folder, so only the name can tell it from a runtime.
  for (const char* leftover :
       {"jre-a.removing_tmp", "jre-b_tmp", "jre-b_tmp.old", "x_tmp_y"}) {
    ASSERT_TRUE(
        File(std::string("runtime/jre-x64/") + leftover + "/bin").mkDirs());
  }
  EXPECT_EQ("", platform_.getLatestJava(true, ""));
  ASSERT_TRUE(File("runtime/jre-x64/jre-c").mkDirs());
  EXPECT_EQ("jre-c", platform_.getLatestJava(true, ""));
}

// An old runtime is renamed aside in one step before it is deleted: a crash
// before either step, or in the middle of the deletion, leaves it whole under
// its name or leaves a leftover, which the lookup passes over and the next
// start's clean-up deletes.
TEST_F(PlatformOSXTest, AnOldRuntimeIsNeverLeftHalfRemovedUnderItsName) {
  const std::string jre = temp_ / "runtime/jre-x64";
  // Keeps the application-data folder inside temp_, away from the user's own.
  testing_support::ScopedEnvironment xdg("XDG_DATA_HOME",
                                         (temp_ / "data").c_str());
  std::vector<std::string> args = {"/p", "--nativeStartupPath", temp_.path(),
                                   "--nativeExecutable", "/none"};
  Settings settings(&platform_, args);
  StagedReplacement::TestHooks hooks;
  StagedReplacement::testHooks = &hooks;
  // "jre-b" is the runtime to keep and is not installed, so "jre-a" is removed as the one that
  // does not match.
  auto removeOld = [&] { platform_.clearOldJREs("jre-b", settings); };
  auto install = [&] {
    for (const char* file : {"jre-a/bin/java", "jre-a/lib/server/libjvm.so"})
      writeFile(jre + "/" + file, "a");
  };
  install();
  // Counting runs the removal to its end, so "jre-a" is gone afterwards and has to be installed
  // again before each simulated crash. The two steps are the rename and the deletion.
  const int steps = testing_support::countCommitSteps(removeOld);
  EXPECT_FALSE(File(jre + "/jre-a").exist());
  ASSERT_EQ(2, steps);

  for (int crash = 0; crash < steps; ++crash) {
    SCOPED_TRACE("crash before step " + std::to_string(crash));
    install();
    // Before step 0 nothing has been renamed, so the file removed here does not exist and "jre-a"
    // stays whole. Before step 1 the folder is already "jre-a.removing_tmp", and losing this file
    // makes it partial.
    ASSERT_TRUE(testing_support::crashBeforeStep(crash, removeOld, [&] {
      // The deletion had begun.
      File(jre + "/jre-a.removing_tmp/lib/server/libjvm.so").remove();
    }));
    EXPECT_EQ(crash == 0, File(jre + "/jre-a/lib/server/libjvm.so").exist());
    EXPECT_EQ(crash == 0 ? "jre-a" : "", platform_.getLatestJava(true, ""));
    // Plays the next start's clean-up. Afterwards javaVersion names "jre-a" if the crash came
    // before the rename and is empty if it came after, when only the leftover remained to be
    // deleted.
    platform_.clearTmpFiles(settings);
    EXPECT_EQ(crash == 0, File(jre + "/jre-a").exist());
    EXPECT_EQ(crash == 0 ? "jre-a" : "", settings.javaVersion);
    EXPECT_FALSE(File(jre + "/jre-a.removing_tmp").exist());
  }
}

TEST_F(PlatformOSXTest, MessageBoxShowsAWarning) {
  foundation::ScopedAlertRecorder alerts;
  std::vector<std::string> args = {"/p", "--nativeExecutable", "/none"};
  Settings settings(&platform_, args);
  ScopedCurrentDirectory back(temp_.path());
  platform_.showMessageBox("Unable to download Tessaline.", settings);
  ASSERT_EQ(1u, alerts.alerts().size());
  // The fixed title is the alert's message text; the caller's message goes into the informative
  // text.
  EXPECT_EQ("Tessaline updater", alerts.alerts()[0].messageText);
  EXPECT_EQ("Unable to download Tessaline.",
            alerts.alerts()[0].informativeText);
  EXPECT_EQ("OK", alerts.alerts()[0].buttonTitle);
}

TEST_F(PlatformOSXTest, ClearTmpFilesAndOldRuntimes) {
  const std::string jre = temp_ / "runtime/jre-x64";
  // The names probe the clean-up's matching: "old_tmp" and "download.tmp.part" go, while
  // "tmp_keep", with the mark at the front, and "KEEP_TMP", in upper case, stay.
  ASSERT_TRUE(File(jre + "/old_tmp/bin").mkDirs());
  ASSERT_TRUE(File(jre + "/tmp_keep").mkDirs());
  ASSERT_TRUE(File(jre + "/jre-a").mkDirs());
  ASSERT_TRUE(File(jre + "/jre-b").mkDirs());
  writeFile(jre + "/download.tmp.part", "x");
  writeFile(jre + "/KEEP_TMP", "x");
  std::vector<std::string> args = {"/p", "--nativeStartupPath", temp_.path(),
                                   "--nativeExecutable", "/none"};
  Settings settings(&platform_, args);

  platform_.clearTmpFiles(settings);
  EXPECT_FALSE(File(jre + "/old_tmp").exist());
  EXPECT_TRUE(File(jre + "/tmp_keep").exist());
  EXPECT_FALSE(File(jre + "/download.tmp.part").exist());
  EXPECT_TRUE(File(jre + "/KEEP_TMP").exist());

  // Any folder not named "jre-a" counts as an old runtime here, so "tmp_keep", which the clean-up
  // spared, goes along with "jre-b".
  platform_.clearOldJREs("jre-a", settings);
  EXPECT_TRUE(File(jre + "/jre-a").exist());
  EXPECT_FALSE(File(jre + "/jre-b").exist());
  EXPECT_FALSE(File(jre + "/tmp_keep").exist());
  EXPECT_NE(std::string::npos,
            readFile(temp_ / "log.txt").find("jre-b does not match jre-a\n"));
}

TEST_F(PlatformOSXTest, ProxyReportIsEmptyInThisBuild) {
  platform_.printProxyInformation();
  // These three bytes are the UTF-8 byte-order mark that begins the log; finding nothing after
  // them shows that the report wrote no line.
  EXPECT_EQ("\xEF\xBB\xBF", readFile(temp_ / "log.txt"));
}

}  // namespace
