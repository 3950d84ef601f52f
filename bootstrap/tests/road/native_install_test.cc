// The install of a native-launcher archive over the bundle, with archives
// made by `zip -r`: through the portable run, and by the platform layer
// alone for a failure and for a crash at each of its steps.

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "CrashSimulation.h"
#include "PlatformCommon.h"
#include "RoadFixture.h"

extern char** environ;

namespace {

using testing_support::Document;
using testing_support::isExecutable;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = boost::filesystem;

// The installed bundle: what the archive replaces, what it leaves alone and
// what the install removes whatever the archive brings.
const char* const kInstalled[][2] = {
    {"MacOS/launcher", "old launcher\n"},
    {"Frameworks/launcher.framework/launcher", "old library\n"},
    {"Frameworks/kept", "not in the archive\n"},
    {"Tessaline Updater/Contents/MacOS/nativeUpdater", "updater\n"},
    {"runtime/jre-x64/jre-old/bin/java", "old java\n"},
    {"game/g", "game\n"},
    {"launcher.jar", "jar\n"},
    {"Updater.app/u", "u\n"},
};

// The updater application's program, below the "Contents" folder.
const char kUpdaterProgram[] =
    "/Tessaline Updater.app/Contents/MacOS/Tessaline Updater";

// Runs `program` with one argument and waits for it; its exit status, or -1
// when it could not be started.
int runProgram(const std::string& program, const std::string& argument) {
  pid_t child = -1;
  char* argv[] = {const_cast<char*>(program.c_str()),
                  const_cast<char*>(argument.c_str()), nullptr};
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ) !=
      0)
    return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

class NativeInstallTest : public testing_support::RoadTest {
 protected:
  void TearDown() override {
    if (running_ > 0) {
      kill(running_, SIGKILL);
      waitpid(running_, nullptr, 0);
    }
    RoadTest::TearDown();
  }

  void installBundle() {
    fs::remove_all(contents());
    for (const auto& item : kInstalled)
      writeFile(contents() + "/" + item[0], item[1]);
    // The program that runs the install is one of the files it replaces.
    fs::create_directories(contents() + "/MacOS");
    fs::copy_file("/bin/sleep", contents() + "/MacOS/bootstrap");
  }
  // Starts the bundle's program; it runs until the test ends.
  void startProgram() {
    std::string program = contents() + "/MacOS/bootstrap";
    char* argv[] = {program.data(), const_cast<char*>("60"), nullptr};
    ASSERT_EQ(0, posix_spawn(&running_, program.c_str(), nullptr, nullptr, argv,
                             environ));
  }
  bool isOldBundle() {
    for (const auto& item : kInstalled) {
      if (readFile(contents() + "/" + item[0]) != item[1])
        return false;
    }
    return SHA1::from_file(contents() + "/MacOS/bootstrap") ==
               SHA1::from_file("/bin/sleep") &&
           !fs::exists(contents() + "/runtime/jre-x64/jre-native");
  }
  bool isNewBundle() {
    return readFile(contents() + "/MacOS/bootstrap") == "new bootstrap\n" &&
           readFile(contents() + "/MacOS/launcher") == "new launcher\n" &&
           readFile(contents() + "/Frameworks/launcher.framework/launcher") ==
               "new library\n" &&
           readFile(contents() + "/Frameworks/kept") ==
               "not in the archive\n" &&
           fs::exists(contents() + "/runtime/jre-x64/jre-native/bin/java") &&
           !fs::exists(contents() + "/runtime/jre-x64/jre-old") &&
           !fs::exists(contents() + "/game") &&
           !fs::exists(contents() + "/launcher.jar") &&
           !fs::exists(contents() + "/Updater.app");
  }
  bool leftovers() {
    const std::string bundle = temp_ / "Tessaline.app";
    return fs::exists(bundle + "_tmp") || fs::exists(bundle + "_tmp.old") ||
           fs::exists(bundle + "_tmp.journal");
  }

  pid_t running_ = -1;
};

TEST_F(NativeInstallTest, AnUpdateReplacesTheRunningProgramAndGoesOn) {
  installBundle();
  startProgram();
  Document update;
  update.nativeFile = "native-update.zip";
  serve(update);
  start();

  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_TRUE(isNewBundle());
  EXPECT_FALSE(leftovers());
  // The running program was swapped out from under it and runs on.
  EXPECT_EQ(0, kill(running_, 0));
  // The archive's runtime is another version than the installed one; its
  // programs are made executable, and so are the bundle's.
  EXPECT_TRUE(
      isExecutable(contents() + "/runtime/jre-x64/jre-native/bin/java"));
  EXPECT_TRUE(isExecutable(contents() +
                           "/runtime/jre-x64/jre-native/lib/jspawnhelper"));
  EXPECT_TRUE(isExecutable(contents() + "/MacOS/launcher"));
  EXPECT_TRUE(isExecutable(contents() +
                           "/Tessaline Updater/Contents/MacOS/nativeUpdater"));
  // The archive stores no executable bits: the bundle's own program and its
  // updater's are made executable all the same, so that both still start.
  EXPECT_TRUE(isExecutable(contents() + "/MacOS/bootstrap"));
  EXPECT_TRUE(isExecutable(contents() + kUpdaterProgram));
  EXPECT_FALSE(fs::exists(appData() + "/tmp/tmpLauncher.tmp"));
  EXPECT_TRUE(logHas("Java bin dir: ./runtime/jre-x64/jre-native/bin\n"));
}

// An archive made by `zip -r -y` from files with real modes: every program
// comes out executable as stored, so the installed bundle starts and can
// start its updater; nothing comes out set-user-id; a link stays a link.
TEST_F(NativeInstallTest, TheInstalledProgramsStartAfterAnUpdate) {
  installBundle();
  Document update;
  update.nativeFile = "native-programs.zip";
  serve(update);
  start();
  ASSERT_TRUE(platform_.messages.empty());

  const struct {
    const char* program;
    const char* name;
  } kPrograms[] = {
      {"/MacOS/bootstrap", "bootstrap"},
      {kUpdaterProgram, "Tessaline Updater"},
      {"/MacOS/tool", "tool"},  // Executable only as the archive stores it.
      {"/MacOS/tessaline", "bootstrap"},
  };
  for (const auto& p : kPrograms) {
    SCOPED_TRACE(p.program);
    const std::string out = temp_ / "started.txt";
    fs::remove(out);
    EXPECT_EQ(0, runProgram(contents() + p.program, out));
    EXPECT_EQ(std::string(p.name) + "\n", readFile(out));
  }
  EXPECT_TRUE(fs::is_symlink(contents() + "/MacOS/tessaline"));
  struct stat tool;
  ASSERT_EQ(0, stat((contents() + "/MacOS/tool").c_str(), &tool));
  EXPECT_EQ(0u, tool.st_mode & 07000);
  EXPECT_FALSE(isExecutable(contents() + "/MacOS/notes.txt"));
}

TEST_F(NativeInstallTest, AFolderMayTakeThePlaceOfAFile) {
  installBundle();
  fs::copy_file(fixture("native-folder-over-file.zip"), temp_ / "archive.zip");
  std::unique_ptr<Settings> s = settings();
  EXPECT_TRUE(
      platform_.unpackUpdater(File(temp_ / "archive.zip"), *s, window_));
  EXPECT_EQ("a folder now\n", readFile(contents() + "/MacOS/launcher/inside"));
  EXPECT_EQ("not in the archive\n", readFile(contents() + "/Frameworks/kept"));
  EXPECT_FALSE(leftovers());
}

TEST_F(NativeInstallTest, ATruncatedArchiveChangesNothingAndSaysSo) {
  installBundle();
  Document update;
  update.nativeFile = "native-truncated.zip";
  serve(update);
  start();
  EXPECT_TRUE(isOldBundle());
  EXPECT_FALSE(leftovers());
  EXPECT_EQ(std::vector<std::string>{settings()->updateNativeLauncherMessage},
            platform_.messages);
  EXPECT_TRUE(logHas("the installed launcher is kept"));
}

// A crash before each step of laying the archive over the bundle; the next
// start finds the old bundle whole, or the new one once every move was made.
TEST_F(NativeInstallTest, ACrashAtAnyStepLeavesAWholeBundle) {
  installHooks();
  auto installOnce = [this] {
    fs::copy_file(fixture("native-update.zip"), temp_ / "archive.zip",
                  fs::copy_option::overwrite_if_exists);
    std::unique_ptr<Settings> s = settings();
    platform_.unpackUpdater(File(temp_ / "archive.zip"), *s, window_);
  };
  installBundle();
  const int steps = testing_support::countCommitSteps(installOnce);
  ASSERT_TRUE(isNewBundle());
  ASSERT_GT(steps, 8);

  for (int crash = 0; crash < steps; ++crash) {
    SCOPED_TRACE("crash before step " + std::to_string(crash));
    installBundle();
    ASSERT_TRUE(testing_support::crashBeforeStep(crash, installOnce));

    // What the next start does first.
    std::unique_ptr<Settings> s = settings();
    platform_.clearTmpFiles(*s);
    if (crash == steps - 1) {
      EXPECT_TRUE(isNewBundle());
      // Ready to run before the moves were made.
      EXPECT_TRUE(
          isExecutable(contents() + "/runtime/jre-x64/jre-native/bin/java"));
      EXPECT_TRUE(isExecutable(contents() + "/MacOS/launcher"));
    } else {
      EXPECT_TRUE(isOldBundle());
    }
    EXPECT_FALSE(leftovers());
  }
}

}  // namespace
