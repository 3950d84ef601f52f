#include "launcher_run.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "include/test/cef_test_browser.h"
#include "include/wrapper/cef_closure_task.h"
#include "launcher/LauncherExports.h"
#include "shared/ui/ClientHandler.h"

namespace launcher_test {
namespace {

// The child's body; returns its exit status.
int RunChild(const LauncherRun& run) {
  if (!run.currentDir.empty() && chdir(run.currentDir.c_str()) != 0) {
    ADD_FAILURE() << "chdir " << run.currentDir;
    return 1;
  }
  if (run.withoutDisplay) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  if (!run.stderrFile.empty()) {
    const int fd =
        open(run.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || dup2(fd, STDERR_FILENO) < 0) {
      ADD_FAILURE() << "cannot redirect standard error to " << run.stderrFile;
      return 1;
    }
    close(fd);
  }
  if (run.before)
    run.before();
  // The driver is posted as soon as CEF accepts UI tasks; it first waits
  // for the launcher window, which OnContextInitialized opens.
  std::atomic<bool> stop{false};
  std::thread watcher([&run, &stop]() {
    auto drive = [&run]() {
      const bool up = cef_test::WaitUntil(
          []() {
            return ClientHandler::GetInstance() &&
                   !cef_test::ListWindows().empty();
          },
          20000);
      EXPECT_TRUE(up) << "the launcher window did not open";
      if (!up || !run.drive)
        return;
      // An exception must not unwind through the browser's main loop (and
      // RunLauncher) to end the child in std::terminate: it is a failure of
      // the run, which ends here.
      try {
        run.drive();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "the test's driver threw: " << e.what();
        fflush(stdout);
        fflush(stderr);
        _exit(1);
      }
    };
    while (!stop && !CefPostTask(TID_UI, base::Bind(drive)))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });

  char program[] = "launcher_host_tests";
  char* argv[] = {program, nullptr};
  SetBootstrapVersionInfo("2.0.0-test", "0123456789abcdef",
                          "2026-01-02T03:04:05Z");
  const int result =
      RunLauncher(run.workDir, run.javaExecutable, run.lockDir, 1, argv);
  stop = true;
  watcher.join();
  // As the browser's own tests check at their end: once RunLauncher has
  // returned, the client handler is released and no browser is alive.
  EXPECT_EQ(ClientHandler::GetInstance(), nullptr)
      << "the client handler outlived RunLauncher";
  EXPECT_EQ(cef_test::LiveBrowserCount(), 0u)
      << "a browser outlived RunLauncher";
  if (run.after)
    run.after(result);
  return ::testing::Test::HasFailure() ? 1 : 0;
}

// The web engine's allocator runs a thread of its own from the moment the
// engine's library is loaded, and that thread takes the allocator's lock now
// and then. A fork while it holds it leaves the child's copy of the lock
// taken by a thread the child does not have: the child's first use of the
// engine then waits forever. The allocator can be told to stop that thread
// and to start it again when needed; the fork happens while it is stopped.
class EngineAllocatorPause {
 public:
  EngineAllocatorPause()
      : suspend_(reinterpret_cast<void (*)()>(
            dlsym(RTLD_DEFAULT, "pas_scavenger_suspend"))),
        resume_(reinterpret_cast<void (*)()>(
            dlsym(RTLD_DEFAULT, "pas_scavenger_resume"))) {
    if (!suspend_ || !resume_)
      suspend_ = resume_ = nullptr;
    if (suspend_)
      suspend_();
  }
  // In the parent and in the child alike, right after the fork.
  ~EngineAllocatorPause() {
    if (resume_)
      resume_();
  }

 private:
  void (*suspend_)();
  void (*resume_)();
};

}  // namespace

void RunLauncherInChild(const LauncherRun& run) {
  fflush(stdout);
  fflush(stderr);
  pid_t child;
  {
    EngineAllocatorPause pause;
    child = fork();
  }
  ASSERT_GE(child, 0) << "fork";
  if (child == 0) {
    const int status = RunChild(run);
    fflush(stdout);
    fflush(stderr);
    _exit(status);
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(run.timeoutSeconds);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(child, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (done == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "the launcher did not quit within " << run.timeoutSeconds
                  << " s";
    return;
  }
  if (WIFSIGNALED(status)) {
    ADD_FAILURE() << "the launcher process died of signal " << WTERMSIG(status);
  } else {
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "the run failed: see the child's messages above";
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

}  // namespace launcher_test
