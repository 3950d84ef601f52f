/*
 * Exercises the system-service functions on real scratch folders, with a recorder standing for the
 * desktop's workspace and a log capture for the launcher's log. The opening tests compare three
 * things at once: the returned flag, the requests that reached the workspace, and the logged text.
 * The information tests check version, errno, window names and the window hooks directly. The
 * resource tests start a probe program on a copied library, because the bundle is found from where
 * the running code was loaded.
 */
#include "osx/io/OSXSystemUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "foundation/test/WorkspaceRecorder.h"
#include "include/base/cef_logging.h"
#include "include/test/cef_test_log.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

using foundation::test::ScopedWorkspaceRecorder;
using foundation::test::WorkspaceRequest;

// A scratch folder with a sub-folder, a regular file, a link to the folder
// and a name with a quote, removed afterwards.
class OSXSystemUtilsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    fs::create_directories(root_ / "games");
    // The quotes test asks for a missing child of this folder, so the escaped name shows up in a
    // failure line.
    fs::create_directories(root_ / "say \"hi\" & go");
    std::ofstream((root_ / "notes.txt").string()) << "notes";
    std::ofstream((root_ / "run.sh").string()) << "#!/bin/sh\n";
    fs::create_directory_symlink(root_ / "games", root_ / "link");
  }

  // The path as a log line shows it.
  static std::string Quoted(const fs::path& path) {
    // Boost streams a path in double quotes with "&" as the escape character: a quote inside
    // becomes &" and an ampersand becomes &&.
    std::ostringstream text;
    text << path;
    return text.str();
  }

  tessaline_test::ScopedTempDir temp_{"sysutils"};
  fs::path root_;
};

TEST_F(OSXSystemUtilsTest, OpenDirectoryAndOpenTextFile) {
  // ENOENT is 2 on Linux. The wording is that of a failed status call, with the number ahead of
  // the message; a failed start is logged without the number.
  const std::string missing_reason =
      ": error 2: " + std::string(std::strerror(ENOENT));
  // Rows with no requests also prove that a refused path never reaches the workspace. Successful
  // rows expect canonical paths: games/../link resolves to link and then to games. The
  // expectations are built from root_ as it stands, so root_ must contain no symbolic link itself.
  // The quotes row spells out its escaped text instead of using Quoted, which pins the escaping
  // independently of that helper.
  const struct {
    const char* what;
    bool (*open)(const fs::path&);
    fs::path path;
    bool opened;
    std::vector<WorkspaceRequest> requests;
    std::string log;  // Empty: no line.
  } kCases[] = {
      {"folder",
       &OpenDirectory,
       root_ / "games",
       true,
       {{"inode/directory", (root_ / "games").string()}},
       ""},
      {"link to a folder gives its target",
       &OpenDirectory,
       root_ / "link",
       true,
       {{"inode/directory", (root_ / "games").string()}},
       ""},
      {"dots are resolved",
       &OpenDirectory,
       root_ / "games" / ".." / "link",
       true,
       {{"inode/directory", (root_ / "games").string()}},
       ""},
      {"file is not a directory",
       &OpenDirectory,
       root_ / "notes.txt",
       false,
       {},
       "Couldn't open " + Quoted(root_ / "notes.txt") + ": not a directory"},
      {"missing directory",
       &OpenDirectory,
       root_ / "gone",
       false,
       {},
       "Couldn't open " + Quoted(root_ / "gone") + missing_reason},
      {"quotes in the path",
       &OpenDirectory,
       root_ / "say \"hi\" & go" / "x",
       false,
       {},
       "Couldn't open \"" + root_.string() + "/say &\"hi&\" && go/x\"" +
           missing_reason},
      {"text file",
       &OpenTextFile,
       root_ / "notes.txt",
       true,
       {{"text/plain", (root_ / "notes.txt").string()}},
       ""},
      {"a script opens as text",
       &OpenTextFile,
       root_ / "run.sh",
       true,
       {{"text/plain", (root_ / "run.sh").string()}},
       ""},
      {"folder is not a file",
       &OpenTextFile,
       root_ / "games",
       false,
       {},
       "Couldn't open " + Quoted(root_ / "games") + ": not a file"},
      {"missing file",
       &OpenTextFile,
       root_ / "gone.txt",
       false,
       {},
       "Couldn't open " + Quoted(root_ / "gone.txt") + missing_reason},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Both live for one row, so requests and log lines of an earlier row can't count towards this
    // one.
    ScopedWorkspaceRecorder recorder;
    cef_test::ScopedLogCapture capture;
    EXPECT_EQ(c.opened, c.open(c.path));
    EXPECT_EQ(c.requests, recorder.requests());
    std::vector<cef_test::ScopedLogCapture::Line> lines = capture.lines();
    if (c.log.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      // Fatal on purpose: lines[0] below needs an element. A mismatch ends the whole test, so the
      // remaining rows don't run.
      ASSERT_EQ(1u, lines.size());
      EXPECT_EQ(cef::logging::LOG_ERROR, lines[0].severity);
      EXPECT_EQ(c.log, lines[0].message);
    }
  }
}

TEST_F(OSXSystemUtilsTest, AFailedStartIsLoggedWithItsErrno) {
  ScopedWorkspaceRecorder recorder;
  // Makes the workspace refuse with this errno, which PLOG then appends to the message as ": " and
  // its text.
  recorder.setResult(false, EACCES);
  cef_test::ScopedLogCapture capture;
  EXPECT_FALSE(OpenDirectory(root_ / "link"));
  EXPECT_FALSE(OpenTextFile(root_ / "notes.txt"));
  // The log names the path as the caller gave it, here the link, although the workspace is handed
  // the canonical target.
  const std::vector<std::string> expected = {
      "Couldn't open " + Quoted(root_ / "link") + ": " + std::strerror(EACCES),
      "Couldn't open " + Quoted(root_ / "notes.txt") + ": " +
          std::strerror(EACCES),
  };
  EXPECT_EQ(expected, capture.messages());
  // Both requests were made, so the failures came from the workspace and not from the checks
  // before it.
  EXPECT_EQ(2u, recorder.requests().size());
}

TEST_F(OSXSystemUtilsTest, FailuresAboveTheLogLevelStillFail) {
  ScopedWorkspaceRecorder recorder;
  cef_test::ScopedLogCapture capture;
  // Silences ERROR lines. The result must not depend on whether the message is written: one call
  // stops at the wrong type, the other at the missing entry.
  cef_test::ScopedMinLogLevel level(cef::logging::LOG_FATAL);
  EXPECT_FALSE(OpenDirectory(root_ / "notes.txt"));
  EXPECT_FALSE(OpenTextFile(root_ / "gone.txt"));
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_TRUE(recorder.requests().empty());
}

TEST(OSXSystemUtilsInfoTest, SystemInformation) {
  std::string version = GetOSVersion();
  SCOPED_TRACE(version);
  std::istringstream in(version);
  int major = -1, minor = -1, patch = -1;
  char dot1 = 0, dot2 = 0;
  in >> major >> dot1 >> minor >> dot2 >> patch;
  // Reading the last number runs into the end of the text, which leaves the stream true. It has to
  // be tested before peek, since peek at the end sets the fail bit. Anything after the third
  // number fails here.
  EXPECT_TRUE(in && in.peek() == EOF);
  EXPECT_EQ('.', dot1);
  EXPECT_EQ('.', dot2);
  EXPECT_GT(major, 0);
  EXPECT_GE(minor, 0);
  EXPECT_GE(patch, 0);
  EXPECT_NE('.', version.back());
  // The running kernel's release, its missing numbers as 0, read here from
  // the kernel's own file rather than through the platform layer.
  std::ifstream release_file("/proc/sys/kernel/osrelease");
  std::string release;
  std::getline(release_file, release);
  std::smatch numbers;
  // A release such as "5.15.0-91-generic" gives 5, 15 and 0, while "6.1-rc3" leaves the third
  // group unmatched and is expected as "6.1.0". The matches point into `release`, which must stay
  // unchanged while they are used.
  ASSERT_TRUE(std::regex_search(
      release, numbers, std::regex("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?")))
      << release;
  auto number = [&](int i) {
    return numbers[i].matched ? std::to_string(std::stoi(numbers[i])) : "0";
  };
  EXPECT_EQ(number(1) + "." + number(2) + "." + number(3), version) << release;

  EXPECT_EQ("x86_64", GetOSArchitecture());
  EXPECT_FALSE(GetOSLocale().empty());
}

TEST(OSXSystemUtilsInfoTest, LastErrorCodeIsErrnoNow) {
  errno = ENOSPC;
  boost::system::error_code code = GetLastErrorCode();
  EXPECT_EQ(ENOSPC, code.value());
  // The value alone would not tell the system category from the generic one, as ENOSPC has the
  // same number in both on Linux.
  EXPECT_EQ(&boost::system::system_category(), &code.category());
  errno = 0;
  EXPECT_FALSE(GetLastErrorCode());
}

TEST(OSXSystemUtilsInfoTest, WindowTypeToString) {
  const struct {
    int value;
    const char* text;
  } kCases[] = {{0, "launcher"}, {1, "log"},      {2, "dev"},
                {3, "unknown"},  {-1, "unknown"}, {1000, "unknown"}};
  // Values outside the enumerators match no case of the switch and reach the return after it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.text,
              WindowTypeToString(static_cast<LauncherWindowType>(c.value)));
  }
}

TEST(OSXSystemUtilsInfoTest, WindowHooksChangeNothing) {
  CefWindowInfo info;
  info.width = 600;
  info.height = 400;
  // LoadWindow gets the info by non-const reference, so its fields are compared afterwards. The
  // null hosts below are fine because the hooks ignore their arguments.
  LoadWindow(info, WINDOW_LAUNCHER);
  EXPECT_EQ(0, info.x);
  EXPECT_EQ(600, info.width);
  EXPECT_EQ(400, info.height);
  OnWindowLoaded(nullptr, WINDOW_LOG);
  SaveWindow(nullptr, WINDOW_LOG);
}

// Unit tests run without a display: the clipboard refuses, the application
// calls do nothing and none of them crash.
TEST(OSXSystemUtilsInfoTest, WithoutADisplay) {
  EXPECT_FALSE(SetClipboardText(CefString("text")));
  HideApplication();
  ShowApplication();
}

// A bundle laid out as the application's: Frameworks/launcher.framework with
// a copy of the built library and its Resources.
class GetResourceTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    framework_ = root_ / "Contents" / "Frameworks" / "launcher.framework";
    fs::create_directories(framework_ / "Resources");
    // A real copy of the library is needed, since the lookup starts from an address inside the
    // loaded code.
    fs::copy_file(TESSALINE_LAUNCHER_LIBRARY, framework_ / "launcher");
    std::ofstream((framework_ / "Resources" / "ui.zip").string()) << "PK";
  }

  tessaline_test::ScopedTempDir temp_{"sysutils-bundle"};
  fs::path root_;
  fs::path framework_;
};

// The probe prints what the loaded copy's GetResource gives for each name.
std::vector<std::string> ProbeResources(const fs::path& library,
                                        const std::string& names) {
  // The quotes keep the library path one shell word; `names` stays bare so that the shell splits
  // it at spaces into one argument per name.
  const std::string command = std::string(TESSALINE_RESOURCE_PROBE) + " '" +
                              library.string() + "' " + names;
  std::vector<std::string> lines;
  FILE* out = popen(command.c_str(), "r");
  if (!out)
    return lines;
  char buf[4096];
  // An empty line is kept as an empty string, because it stands for a resource that wasn't found.
  // A line longer than the buffer would arrive as several entries.
  while (fgets(buf, sizeof(buf), out)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n')
      line.pop_back();
    lines.push_back(line);
  }
  // Non-zero when the probe exits with an error or is killed, so a crash after correct output
  // still fails the test.
  EXPECT_EQ(0, pclose(out));
  return lines;
}

TEST_F(GetResourceTest, FindsResourcesInTheLoadedLibrarysOwnBundle) {
  // Loaded through a path with ".." to show the bundle is made canonical.
  fs::path library = framework_ / ".." / "launcher.framework" / "launcher";
  // "ui.tar" shares its stem with the existing "ui.zip". GetResource passes stem and extension
  // separately, and this name shows that the extension counts too.
  EXPECT_EQ((std::vector<std::string>{
                (framework_ / "Resources" / "ui.zip").string(), "", ""}),
            ProbeResources(library, "ui.zip missing.zip ui.tar"));
}

TEST(GetResourceInProgramTest, AResourceMissingFromTheBundleIsEmpty) {
  // Linked into this program, the code's bundle is the program's folder,
  // which holds no resources.
  EXPECT_EQ("", GetResource("ui.zip"));
}

}  // namespace
