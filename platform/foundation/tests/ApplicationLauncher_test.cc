/*
 * Tests the launcher with real child processes, since the session, descriptors, working folder and
 * arguments a child gets show best from inside it. Small shell scripts write what they observe
 * into files of a temporary folder, and the tests read these back. Output of launchApplication is
 * polled for through waitForFile, while launchProcess is asked to wait, so its output is read at
 * once.
 */
#include "foundation/ApplicationLauncher.h"
#include "test_support/scoped_temp_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

namespace {

namespace fs = boost::filesystem;

class ApplicationLauncherTest : public testing::Test {
 protected:
  // Waits up to five seconds for a file the started program writes.
  std::string waitForFile(const fs::path& path) {
    // 500 rounds of 10 ms make the five seconds. The .done file shows that the script has finished
    // writing, as the output file exists and grows before that.
    for (int i = 0; i < 500; ++i) {
      if (fs::exists(path) && fs::file_size(path) > 0 &&
          fs::exists(path.string() + ".done")) {
        std::ifstream in(path.string());
        return std::string((std::istreambuf_iterator<char>(in)),
                           std::istreambuf_iterator<char>());
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }

  tessaline_test::ScopedTempDir temp_{"launch"};
  const fs::path dir_ = temp_.path();
};

// The program is named after the bundle without .app, and a trailing slash or a space makes no
// difference; a path that is no bundle comes back unchanged.
TEST_F(ApplicationLauncherTest, BundleExecutableName) {
  fs::create_directories(dir_ / "Up Date.app/Contents/MacOS");
  EXPECT_EQ(
      (dir_ / "Up Date.app/Contents/MacOS/Up Date").string(),
      foundation::applicationExecutable((dir_ / "Up Date.app/").string()));
  EXPECT_EQ("/bin/sh", foundation::applicationExecutable("/bin/sh"));
}

TEST_F(ApplicationLauncherTest, DetachedInItsOwnSessionWithoutOurDescriptors) {
  fs::create_directories(dir_ / "Rec.app/Contents/MacOS");
  const fs::path program = dir_ / "Rec.app/Contents/MacOS/Rec";
  {
    // Field 6 of /proc/$$/stat is the session number. Splitting at spaces works because the
    // command name in field 2, Rec, has none.
    std::ofstream script(program.string());
    // Records its arguments, its session, and its open
    // descriptors.
    script << "#!/bin/sh\n"
              "out=\"$1\"; shift\n"
              "for a in \"$@\"; do echo \"arg:$a\"; done > \"$out\"\n"
              "sid=$(cut -d' ' -f6 /proc/$$/stat)\n"
              "echo \"sid:$sid\" >> \"$out\"\n"
              "ls /proc/$$/fd >> \"$out\"\n"
              "touch \"$out.done\"\n";
  }
  fs::permissions(program, fs::owner_all);
  int leaked = open("/dev/null", O_RDONLY);  // Not close-on-exec.
  ASSERT_GE(leaked, 3);
  const fs::path out = dir_ / "out.txt";
  std::string error;
  ASSERT_TRUE(foundation::launchApplication(
      (dir_ / "Rec.app").string(), {out.string(), "two words", ""}, error))
      << error;
  close(leaked);
  std::string recorded = waitForFile(out);
  EXPECT_NE(std::string::npos, recorded.find("arg:two words\narg:\n"));
  // A session other than ours.
  size_t sid = recorded.find("sid:");
  ASSERT_NE(std::string::npos, sid);
  size_t sidEnd = recorded.find('\n', sid);
  // For sid:1234 the offset 4 skips the label, and the length is 8 - 4 = 4 digits.
  EXPECT_NE(std::to_string(getsid(0)),
            recorded.substr(sid + 4, sidEnd - sid - 4));
  std::istringstream fds(recorded.substr(sidEnd + 1));
  for (std::string fd; std::getline(fds, fd);) {
    // The shell's own script descriptor may appear; ours must not.
    EXPECT_NE(std::to_string(leaked), fd);
  }
}

TEST_F(ApplicationLauncherTest, FailureIsReported) {
  std::string error;
  EXPECT_FALSE(
      foundation::launchApplication((dir_ / "missing").string(), {}, error));
  EXPECT_NE(std::string::npos, error.find("No such file"));

  // A file that exists but lacks execute permission must fail as well; error is cleared first so
  // that the old message cannot satisfy the last check.
  const fs::path notExecutable = dir_ / "plain";
  std::ofstream(notExecutable.string()) << "x";
  fs::permissions(notExecutable, fs::owner_read | fs::owner_write);
  error.clear();
  EXPECT_FALSE(
      foundation::launchApplication(notExecutable.string(), {}, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(ApplicationLauncherTest, LaunchProcessWaitsInItsFolder) {
  std::string error;
  // The relative file "where" lands in dir_ only if the child starts there, and waiting (true)
  // ensures it is written before it is read.
  ASSERT_TRUE(foundation::launchProcess("/bin/sh", {"-c", "pwd > where"},
                                        dir_.string(), true, error));
  std::ifstream in((dir_ / "where").string());
  std::string where;
  std::getline(in, where);
  EXPECT_EQ(fs::canonical(dir_).string(), where);
  EXPECT_FALSE(
      foundation::launchProcess((dir_ / "none").string(), {}, "", true, error));
}

TEST_F(ApplicationLauncherTest, ARelativeProgramIsTheCallersNotTheChilds) {
  // "prog/run" exists below the caller's folder only; the child starts in
  // another folder, where the same relative path leads nowhere.
  fs::create_directories(dir_ / "caller/prog");
  fs::create_directories(dir_ / "child");
  const fs::path program = dir_ / "caller/prog/run";
  std::ofstream(program.string()) << "#!/bin/sh\npwd > where\n";
  fs::permissions(program, fs::owner_all);
  char saved[PATH_MAX];
  ASSERT_NE(nullptr, getcwd(saved, sizeof(saved)));
  ASSERT_EQ(0, chdir((dir_ / "caller").c_str()));
  std::string error;
  const bool started = foundation::launchProcess(
      "prog/run", {}, (dir_ / "child").string(), true, error);
  // The old folder is restored before started is checked, so a failed launch does not leave the
  // process in the temporary one.
  ASSERT_EQ(0, chdir(saved));
  ASSERT_TRUE(started) << error;
  std::ifstream in((dir_ / "child/where").string());
  std::string where;
  std::getline(in, where);
  EXPECT_EQ(fs::canonical(dir_ / "child").string(), where);
}

}  // namespace
