/*
 * Runs commonMain() whole against a local server and a temporary installation, then judges it by
 * the files left, the requests received and the messages shown. The server answers 404 for the
 * configuration, so the runs that get that far have no document.
 */
#include "CommonMain.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "FailMessageTask.h"
#include "StartJarTask.h"
#include "TaskFixture.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;
namespace fs = boost::filesystem;

class CommonMainTest : public testing_support::TaskFixture {
 protected:
  // commonMain() builds its own Settings, so the server's address is passed through the
  // environment. The base class is constructed first, so server_ already exists here.
  CommonMainTest() : meta_("TESSALINE_META_URL", server_.BaseUrl().c_str()) {
    server_.SetStatus("/tl-staging/launcher.json", 404, "none");
    for (const char* item : {"game/g", "runtime/jre-x64/v/bin/java", "tools/t",
                             "launcherLog.txt", "launcher.dll", "keep.txt"})
      writeFile(temp_ / item, "x");
  }
  void runWith(std::vector<std::string> extra) {
    std::vector<std::string> args = {"/p", "--nativeExecutable", temp_ / "exe"};
    args.insert(args.end(), extra.begin(), extra.end());
    commonMain(&platform_, &window_, log_, args);
  }
  // keep.txt has to survive, which shows that only the named items are removed and not the whole
  // folder.
  bool cleaned() {
    return !fs::exists(temp_ / "game") && !fs::exists(temp_ / "runtime") &&
           !fs::exists(temp_ / "tools") &&
           !fs::exists(temp_ / "launcherLog.txt") &&
           !fs::exists(temp_ / "launcher.dll") &&
           !fs::exists(temp_ / "nativelog.txt") &&
           fs::exists(temp_ / "keep.txt");
  }

  testing_support::ScopedEnvironment meta_;
};

TEST_F(CommonMainTest, CleanAnywhereRemovesTheInstallationAndRunsNoTask) {
  for (const auto& extra : std::vector<std::vector<std::string>>{
           {"--clean"}, {"--x", "--clean", "--clean"}}) {
    SCOPED_TRACE(extra.size());
    // The first pass deleted these, so they are written again to give the second pass something to
    // remove.
    for (const char* item : {"game/g", "runtime/jre-x64/v/bin/java"})
      writeFile(temp_ / item, "x");
    runWith(extra);
    EXPECT_TRUE(cleaned());
    EXPECT_EQ(server_.TotalRequestCount(), 0);
    EXPECT_TRUE(platform_.messages.empty());
  }
}

// "--cleanup" merely starts with the option and "--CLEAN" differs in case; neither equals it as a
// whole string.
TEST_F(CommonMainTest, OnlyTheWholeOptionCleans) {
  for (const char* option : {"--cleanup", "--CLEAN"}) {
    SCOPED_TRACE(option);
    // Clears the counts of the previous option, so the request expected below belongs to this one.
    server_.ResetObservations();
    runWith({option});
    EXPECT_TRUE(fs::exists(temp_ / "game/g"));
    // A run: the configuration was asked for; an installed runtime without
    // a jar in library mode starts without it.
    EXPECT_GE(server_.RequestCount("/tl-staging/launcher.json"), 1);
  }
}

// The working directory given is a regular file, so the folder check ends the run although
// "--clean" is present too.
TEST_F(CommonMainTest, AnUnusableStartFolderEndsBeforeCleaning) {
  writeFile(temp_ / "afile", "x");
  runWith({"--workDir", temp_ / "afile", "--clean"});
  EXPECT_TRUE(fs::exists(temp_ / "game/g"));
  EXPECT_EQ(server_.TotalRequestCount(), 0);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_NE(platform_.messages[0].find("is not a valid directory"),
            std::string::npos);
}

TEST_F(CommonMainTest, NoDocumentAndNothingInstalledShowsTheMessage) {
  // Without a runtime there is nothing to start on, so the missing document leads to the message
  // instead of a start.
  fs::remove_all(temp_ / "runtime");
  runWith({});
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0], settings_->downloadGameMessage);
  EXPECT_TRUE(contains("Native Launcher Version: "));
}

TEST_F(CommonMainTest, LeftoversOfAnInterruptedInstallAreCleared) {
  writeFile(temp_ / "runtime/jre-x64/v2_tmp/bin/java", "partial");
  writeFile(temp_ / "runtime/jre-x64/tmpLauncher.tmp", "partial");
  // The upper-case ending is not taken for a leftover: the match depends on case.
  writeFile(temp_ / "runtime/jre-x64/keep-TMP", "kept");
  // Not cleaned: the run starts with what is installed.
  runWith({});
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/v2_tmp"));
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/tmpLauncher.tmp"));
  EXPECT_TRUE(fs::exists(temp_ / "runtime/jre-x64/keep-TMP"));
  EXPECT_EQ("x", readFile(temp_ / "runtime/jre-x64/v/bin/java"));
  EXPECT_TRUE(platform_.messages.empty());
}

}  // namespace
