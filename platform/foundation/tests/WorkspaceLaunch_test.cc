// Workspace against the real desktop database: a child process of this
// program runs with a fake desktop (its own XDG folders, handlers that are
// small scripts recording what they were given), so the test sees which
// program the user's settings choose and what it receives.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "foundation/Workspace.h"
#include "test_support/scoped_temp_dir.h"

extern char** environ;

namespace fs = boost::filesystem;

namespace {

// Set only in the child's environment. Its presence selects probe mode, and its value is the
// test's root folder.
const char kProbeVariable[] = "FOUNDATION_WORKSPACE_PROBE";

// In the child: open what the parent's folder holds, print each result with
// its errno and end before any test runs.
bool RunProbeIfAsked() {
  const char* dir = std::getenv(kProbeVariable);
  if (!dir)
    return false;
  foundation::Workspace& workspace = foundation::Workspace::sharedWorkspace();
  const std::string root = dir;
  const struct {
    const char* name;
    bool (foundation::Workspace::*open)(const std::string&);
    std::string target;
  } kRequests[] = {
      {"folder", &foundation::Workspace::openFolder, root + "/games"},
      {"script", &foundation::Workspace::openTextFile, root + "/run.sh"},
      {"web", &foundation::Workspace::openURL, "https://example.org/a?b=c"},
  };
  for (const auto& request : kRequests) {
    // Cleared so that a failure cannot print a value left by an earlier request. A success prints
    // 0 whatever errno holds, as in "folder 1 0".
    errno = 0;
    bool opened = (workspace.*request.open)(request.target);
    std::printf("%s %d %d\n", request.name, opened ? 1 : 0, opened ? 0 : errno);
  }
  // _exit does not flush stdio, and output to a pipe is buffered, so without this the parent would
  // read nothing. _exit also skips the destructors and exit handlers of a program whose main has
  // not run.
  std::fflush(stdout);
  _exit(0);
}

// Initialised before main, which is how the child does its work and exits without reaching the
// tests. In the parent the variable is unset, so this becomes false and the program goes on as
// usual.
const bool kProbeRan = RunProbeIfAsked();

class WorkspaceLaunchTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = temp_.path();
    fs::create_directories(root_ / "games");
    fs::create_directories(root_ / "data" / "applications");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "empty");
    Write(root_ / "run.sh", "#!/bin/sh\necho run\n");
    fs::permissions(root_ / "run.sh", fs::perms(0755));
    // Every handler appends its role and argument to one file.
    Write(root_ / "record", "#!/bin/sh\nprintf '%s %s\\n' \"$1\" \"$2\" >> '" +
                                (root_ / "handled").string() + "'\n");
    fs::permissions(root_ / "record", fs::perms(0755));
  }

  static void Write(const fs::path& path, const std::string& text) {
    std::ofstream(path.string()) << text;
  }

  // A handler named `id` for `mime_type` that records `role`.
  void AddHandler(const std::string& id,
                  const std::string& mime_type,
                  const std::string& role,
                  const char* field_code) {
    // With the role "files" and the code "%f" the command becomes "<root>/record files %f". The
    // launcher replaces %f with a file path or %u with a URL, which the script receives as its
    // second argument.
    Write(root_ / "data" / "applications" / (id + ".desktop"),
          "[Desktop Entry]\nType=Application\nName=" + id +
              "\nExec=" + (root_ / "record").string() + " " + role + " " +
              field_code + "\nMimeType=" + mime_type + ";\n");
  }

  // Runs the probe with the fake desktop; its output lines.
  std::vector<std::string> RunProbe() {
    std::vector<std::string> env;
    // Copies the environment without the entries that tie the child to the real desktop. Those set
    // again below must not appear twice, since a lookup could then find the old value first.
    for (char** var = environ; *var; ++var) {
      std::string entry = *var;
      if (entry.compare(0, 4, "XDG_") == 0 ||
          entry.compare(0, 8, "DISPLAY=") == 0 ||
          entry.compare(0, 5, "HOME=") == 0 ||
          entry.compare(0, 24, "DBUS_SESSION_BUS_ADDRESS") == 0)
        continue;
      env.push_back(entry);
    }
    env.push_back("HOME=" + root_.string());
    env.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
    // The system-wide folders point to an empty one, so that applications installed on this
    // machine cannot be chosen.
    env.push_back("XDG_DATA_DIRS=" + (root_ / "empty").string());
    env.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
    env.push_back("XDG_CONFIG_DIRS=" + (root_ / "empty").string());
    env.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    env.push_back(std::string(kProbeVariable) + "=" + root_.string());
    std::vector<char*> envp;
    // Taken by reference because envp points into the strings of env; a copy would leave dangling
    // pointers. env must not change from here until the spawn.
    for (std::string& entry : env)
      envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    int out[2];
    EXPECT_EQ(0, pipe(out));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The link is resolved in the new process, which still runs this same program before its exec,
    // so the child is another copy of this test program.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its write end before reading, or the loop below would never see the
    // end of the pipe.
    close(out[1]);
    EXPECT_EQ(0, spawned);
    std::string text;
    char buffer[256];
    ssize_t n;
    // Reads to the end before waitpid, so that a child with much to print cannot block on a full
    // pipe while the parent waits for it to exit.
    while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
      text.append(buffer, n);
    close(out[0]);
    int status = 0;
    if (spawned == 0) {
      EXPECT_EQ(pid, waitpid(pid, &status, 0));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return Lines(text);
  }

  // The handlers run on their own after the probe ends: waits for `count`
  // lines (at most ten seconds).
  std::vector<std::string> Handled(size_t count) {
    std::vector<std::string> lines;
    // 1000 rounds of 10 ms make the ten seconds. The file is read afresh each time, and one that
    // does not exist yet counts as no lines. With a count of 0 the first round is enough.
    for (int i = 0; i < 1000; ++i) {
      std::ifstream in((root_ / "handled").string());
      std::stringstream text;
      text << in.rdbuf();
      lines = Lines(text.str());
      if (lines.size() >= count)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Handlers run at the same time and append in no fixed order, so callers list the expected
    // lines sorted: "files", "text", "web".
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  tessaline_test::ScopedTempDir temp_{"workspace"};
  fs::path root_;
};

TEST_F(WorkspaceLaunchTest, StartsTheUsersHandlerOfTheContentType) {
  AddHandler("tess-files", "inode/directory", "files", "%f");
  AddHandler("tess-text", "text/plain", "text", "%f");
  // The handler of a script's own type must never be the one chosen.
  AddHandler("tess-shell", "application/x-shellscript", "shell", "%f");
  AddHandler("tess-web", "x-scheme-handler/https", "web", "%u");
  // RunProbe passes this folder as XDG_CONFIG_HOME, so these are the user's defaults in the child.
  // The shell script type has a default too: choosing by the type of run.sh would record a "shell"
  // line instead of "text".
  Write(root_ / "config" / "mimeapps.list",
        "[Default Applications]\n"
        "inode/directory=tess-files.desktop\n"
        "text/plain=tess-text.desktop\n"
        "application/x-shellscript=tess-shell.desktop\n"
        "x-scheme-handler/https=tess-web.desktop\n");

  const std::vector<std::string> results = {"folder 1 0", "script 1 0",
                                            "web 1 0"};
  EXPECT_EQ(results, RunProbe());
  const std::vector<std::string> handled = {
      "files " + (root_ / "games").string(),
      "text " + (root_ / "run.sh").string(),
      "web https://example.org/a?b=c",
  };
  EXPECT_EQ(handled, Handled(3));
}

TEST_F(WorkspaceLaunchTest, NoHandlerIsAFailure) {
  // The only handler is for the script's own type. openTextFile must still fail with EOPNOTSUPP
  // for run.sh, just as the folder and the web address do, which have no handler at all.
  AddHandler("tess-shell", "application/x-shellscript", "shell", "%f");
  const std::string unsupported = " 0 " + std::to_string(EOPNOTSUPP);
  const std::vector<std::string> results = {
      "folder" + unsupported, "script" + unsupported, "web" + unsupported};
  EXPECT_EQ(results, RunProbe());
  EXPECT_TRUE(Handled(0).empty());
}

}  // namespace
