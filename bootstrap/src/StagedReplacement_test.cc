#include "StagedReplacement.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "CrashSimulation.h"
#include "LogFile.h"
#include "TestSupport.h"

namespace {

using testing_support::readFile;
using testing_support::ScopedTempDir;
using testing_support::writeFile;
namespace fs = boost::filesystem;

// An installation of a runtime folder, a jar and a program beside a
// staging folder that holds their new versions, a new file and the removal
// of an old one.
class StagedReplacementTest : public testing::Test {
 protected:
  StagedReplacementTest() : log_(temp_ / "log.txt", false, false) {}
  void TearDown() override { StagedReplacement::testHooks = nullptr; }

  // A fresh installation and staging.
  void prepare() {
    fs::remove_all(temp_ / "app");
    fs::remove_all(temp_ / "staging");
    install();
    stage();
  }
  void install() {
    writeFile(temp_ / "app/runtime/bin/java", "old java");
    writeFile(temp_ / "app/launcher.jar", "old jar");
    writeFile(temp_ / "app/program", "old program");
    writeFile(temp_ / "app/obsolete", "old obsolete");
  }
  void stage() {
    writeFile(temp_ / "staging/runtime/bin/java", "new java");
    writeFile(temp_ / "staging/launcher.jar", "new jar");
    writeFile(temp_ / "staging/program", "new program");
    writeFile(temp_ / "staging/added", "new added");
  }
  StagedReplacement plan() {
    StagedReplacement replacement(File(temp_ / "staging"), log_);
    for (const char* name : {"runtime", "launcher.jar", "program", "added"})
      replacement.add(temp_ / ("staging/" + std::string(name)),
                      temp_ / ("app/" + std::string(name)));
    replacement.add("", temp_ / "app/obsolete");
    return replacement;
  }
  bool isOld() {
    return readFile(temp_ / "app/runtime/bin/java") == "old java" &&
           readFile(temp_ / "app/launcher.jar") == "old jar" &&
           readFile(temp_ / "app/program") == "old program" &&
           readFile(temp_ / "app/obsolete") == "old obsolete" &&
           !fs::exists(temp_ / "app/added");
  }
  bool isNew() {
    return readFile(temp_ / "app/runtime/bin/java") == "new java" &&
           readFile(temp_ / "app/launcher.jar") == "new jar" &&
           readFile(temp_ / "app/program") == "new program" &&
           readFile(temp_ / "app/added") == "new added" &&
           !fs::exists(temp_ / "app/obsolete");
  }
  bool leftovers() {
    return fs::exists(temp_ / "staging") || fs::exists(temp_ / "staging.old") ||
           fs::exists(temp_ / "staging.journal");
  }
  std::string log() { return readFile(temp_ / "log.txt"); }

  ScopedTempDir temp_;
  LogFile log_;
  StagedReplacement::TestHooks hooks_;
};

TEST_F(StagedReplacementTest, ReplacesAddsAndRemoves) {
  for (bool withoutExchange : {false, true}) {
    SCOPED_TRACE(withoutExchange ? "without exchange" : "exchanging");
    hooks_ = StagedReplacement::TestHooks();
    hooks_.withoutExchange = withoutExchange;
    StagedReplacement::testHooks = &hooks_;
    prepare();
    EXPECT_TRUE(plan().commit());
    EXPECT_TRUE(isNew());
    EXPECT_FALSE(leftovers());
  }
}

TEST_F(StagedReplacementTest, AFailedMoveRestoresEverything) {
  install();
  stage();
  StagedReplacement replacement = plan();
  // The last move cannot be made: its destination's folder is missing.
  writeFile(temp_ / "staging/late", "x");
  replacement.add(temp_ / "staging/late", temp_ / "app/missing/late");
  EXPECT_FALSE(replacement.commit());
  EXPECT_TRUE(isOld());
  EXPECT_FALSE(leftovers());
  EXPECT_NE(std::string::npos, log().find("the installed version is kept"));
}

TEST_F(StagedReplacementTest, NothingStagedChangesNothing) {
  install();
  StagedReplacement replacement(File(temp_ / "staging"), log_);
  replacement.add(temp_ / "staging/runtime", temp_ / "app/runtime");
  EXPECT_FALSE(replacement.commit());
  EXPECT_TRUE(isOld());
}

// A crash at each step of the commit, made by a child process that ends
// there; the next start then finds an installation that is wholly old, or
// wholly new once every move was made, and nothing left over.
TEST_F(StagedReplacementTest, ACrashAtAnyStepLeavesAWholeInstallation) {
  for (bool withoutExchange : {false, true}) {
    SCOPED_TRACE(withoutExchange ? "without exchange" : "exchanging");
    hooks_ = StagedReplacement::TestHooks();
    hooks_.withoutExchange = withoutExchange;
    StagedReplacement::testHooks = &hooks_;

    auto commit = [this] { plan().commit(); };
    prepare();
    const int steps = testing_support::countCommitSteps(commit);
    ASSERT_TRUE(isNew());
    ASSERT_GT(steps, 5);

    for (int crash = 0; crash < steps; ++crash) {
      SCOPED_TRACE("crash before step " + std::to_string(crash));
      prepare();
      ASSERT_TRUE(testing_support::crashBeforeStep(crash, commit));

      EXPECT_TRUE(
          StagedReplacement::finishInterrupted(File(temp_ / "staging"), log_));
      // The last step removes the kept items after the commit was recorded.
      if (crash == steps - 1)
        EXPECT_TRUE(isNew());
      else
        EXPECT_TRUE(isOld());
      EXPECT_FALSE(leftovers());
    }
  }
}

TEST_F(StagedReplacementTest, FinishingWithoutACommitRemovesTheStaging) {
  install();
  stage();
  EXPECT_TRUE(
      StagedReplacement::finishInterrupted(File(temp_ / "staging"), log_));
  EXPECT_TRUE(isOld());
  EXPECT_FALSE(leftovers());
}

// What a crash leaves of a copy from another file system into the staging
// root, or of a journal being written: hidden names beside them, which the
// next start removes; other hidden names stay.
TEST_F(StagedReplacementTest, FinishingRemovesHiddenCopiesAndWrites) {
  install();
  writeFile(temp_ / ".staging.moving-12-0", "part of a copy");
  writeFile(temp_ / ".staging.moving-12-1/runtime/bin/java", "part");
  writeFile(temp_ / ".staging.journal.writing-12-2", "part of a journal");
  for (const char* kept : {".staging", ".stagingX.moving-1-0",
                           ".other.moving-1-0", "staging.moving-1-0"})
    writeFile(temp_ / kept, "kept");
  EXPECT_TRUE(
      StagedReplacement::finishInterrupted(File(temp_ / "staging"), log_));
  for (const char* gone : {".staging.moving-12-0", ".staging.moving-12-1",
                           ".staging.journal.writing-12-2"}) {
    SCOPED_TRACE(gone);
    EXPECT_FALSE(fs::exists(temp_ / gone));
  }
  for (const char* kept : {".staging", ".stagingX.moving-1-0",
                           ".other.moving-1-0", "staging.moving-1-0"}) {
    SCOPED_TRACE(kept);
    EXPECT_EQ("kept", readFile(temp_ / kept));
  }
  EXPECT_TRUE(isOld());
}

TEST_F(StagedReplacementTest, RemovingAsideRenamesThenDeletes) {
  install();
  // What an earlier removal could not delete.
  writeFile(temp_ / "app/runtime.removing_tmp/stale", "x");
  EXPECT_TRUE(
      StagedReplacement::removeAside(File(temp_ / "app/runtime"), log_));
  EXPECT_FALSE(fs::exists(temp_ / "app/runtime"));
  EXPECT_FALSE(fs::exists(temp_ / "app/runtime.removing_tmp"));
  // Nothing there: nothing removed, and said so.
  EXPECT_FALSE(
      StagedReplacement::removeAside(File(temp_ / "app/runtime"), log_));
  EXPECT_NE(std::string::npos, log().find("Could not remove "));
}

TEST_F(StagedReplacementTest, AnUnreadableJournalLeavesEverything) {
  install();
  stage();
  writeFile(temp_ / "staging.journal", "garbage");
  EXPECT_FALSE(
      StagedReplacement::finishInterrupted(File(temp_ / "staging"), log_));
  EXPECT_TRUE(fs::exists(temp_ / "staging/runtime/bin/java"));
  EXPECT_TRUE(isOld());
  // Nor does a commit start over it.
  EXPECT_FALSE(plan().commit());
  EXPECT_TRUE(isOld());
}

}  // namespace
