// Tasks that start real child processes through /bin/sh and report what the
// child saw of its start-up.

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "foundation/Pipe.h"
#include "foundation/Task.h"
#include "test_support/scoped_temp_dir.h"

namespace foundation {
namespace {

namespace fs = boost::filesystem;
constexpr auto kTimeout = std::chrono::seconds(10);

// One run of a task: its output up to the end of the pipe and its end.
struct TaskRun {
  std::mutex mu;
  std::condition_variable changed;
  std::string output;
  bool output_ended = false;
  int terminations = 0;
  int status = 0;
  TaskTerminationReason reason = TaskTerminationReason::kExit;

  // A task for `path` with `arguments`, its output and end recorded here.
  // The handlers hold `run` so that it outlives the task's threads.
  static std::shared_ptr<Task> Prepare(const std::shared_ptr<TaskRun>& run,
                                       const std::string& path,
                                       std::vector<std::string> arguments) {
    std::shared_ptr<Task> task = Task::create();
    task->setLaunchPath(path);
    task->setArguments(std::move(arguments));
    std::shared_ptr<Pipe> pipe = Pipe::pipe();
    pipe->fileHandleForReading()->setReadabilityHandler(
        [run](FileHandle& handle) {
          std::string data = handle.availableData();
          std::lock_guard<std::mutex> lock(run->mu);
          if (data.empty())
            run->output_ended = true;
          run->output += data;
          run->changed.notify_all();
        });
    task->setStandardOutput(pipe);
    task->setTerminationHandler([run](Task& ended) {
      std::lock_guard<std::mutex> lock(run->mu);
      ++run->terminations;
      run->status = ended.terminationStatus();
      run->reason = ended.terminationReason();
      run->changed.notify_all();
    });
    return task;
  }

  bool WaitForEnd() {
    std::unique_lock<std::mutex> lock(mu);
    return changed.wait_for(lock, kTimeout,
                            [&] { return output_ended && terminations > 0; });
  }
};

// Runs `path` with `arguments` and waits for its end.
std::shared_ptr<TaskRun> RunProgram(const std::string& path,
                                    std::vector<std::string> arguments) {
  auto run = std::make_shared<TaskRun>();
  std::shared_ptr<Task> task =
      TaskRun::Prepare(run, path, std::move(arguments));
  std::string error;
  EXPECT_TRUE(task->launch(&error)) << error;
  EXPECT_GT(task->processIdentifier(), 0);
  EXPECT_TRUE(run->WaitForEnd());
  EXPECT_FALSE(task->isRunning());
  return run;
}

// Runs `script` with /bin/sh.
std::shared_ptr<TaskRun> RunShell(const std::string& script,
                                  std::vector<std::string> extra = {}) {
  std::vector<std::string> arguments = {"-c", script, "sh"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  return RunProgram("/bin/sh", std::move(arguments));
}

TEST(TaskTest, ChildReceivesItsArgumentsVerbatim) {
  // The child's own command line: the launch path, then every argument as
  // one, blanks, empty ones and UTF-8 included.
  std::shared_ptr<TaskRun> run = RunShell("cat /proc/$$/cmdline; exit 3",
                                          {"a b", "", "gr\xC3\xBC\xC3\x9F"});
  const char kCommandLine[] =
      "/bin/sh\0-c\0cat /proc/$$/cmdline; exit 3\0sh\0a b\0\0"
      "gr\xC3\xBC\xC3\x9F";
  // The last argument's terminator is the array's own.
  std::string expected(kCommandLine, sizeof kCommandLine);
  EXPECT_EQ(run->output, expected);
  EXPECT_EQ(run->status, 3);
  EXPECT_EQ(run->reason, TaskTerminationReason::kExit);
  EXPECT_EQ(run->terminations, 1);
}

TEST(TaskTest, SignalDeathReportsTheSignalNumber) {
  const struct {
    const char* name;
    int number;
  } kSignals[] = {{"KILL", SIGKILL}, {"TERM", SIGTERM}, {"SEGV", SIGSEGV}};
  for (const auto& signal : kSignals) {
    SCOPED_TRACE(signal.name);
    std::shared_ptr<TaskRun> run =
        RunShell(std::string("echo before; kill -") + signal.name + " $$");
    EXPECT_EQ(run->output, "before\n");
    EXPECT_EQ(run->status, signal.number);
    EXPECT_EQ(run->reason, TaskTerminationReason::kUncaughtSignal);
  }
}

// The parent's state that a child must not inherit: a descriptor opened
// without close-on-exec, SIGPIPE ignored (as a program that writes to
// sockets does) and a signal blocked on the launching thread.
class InheritanceTest : public testing::Test {
 protected:
  void SetUp() override {
    leaked_fd_ = open("/dev/null", O_RDONLY);  // Not close-on-exec.
    ASSERT_GE(leaked_fd_, 0);
    old_pipe_action_ = signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &old_mask_);
  }
  void TearDown() override {
    pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
    signal(SIGPIPE, old_pipe_action_);
    close(leaked_fd_);
  }

  // The hexadecimal signal set `field` ("SigIgn", "SigBlk") of a status text.
  static unsigned long long SignalSet(const std::string& status,
                                      const std::string& field) {
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.compare(0, field.size() + 1, field + ":") == 0)
        return std::strtoull(line.c_str() + field.size() + 1, nullptr, 16);
    }
    ADD_FAILURE() << "no " << field;
    return 0;
  }
  static unsigned long long Bit(int signal_number) {
    return 1ULL << (signal_number - 1);
  }

  int leaked_fd_ = -1;
  sighandler_t old_pipe_action_ = SIG_DFL;
  sigset_t old_mask_;
};

TEST_F(InheritanceTest, ChildGetsOnlyTheStandardStreamsAndDefaultSignals) {
  std::ifstream own("/proc/self/status");
  std::string own_status((std::istreambuf_iterator<char>(own)),
                         std::istreambuf_iterator<char>());
  ASSERT_TRUE(SignalSet(own_status, "SigIgn") & Bit(SIGPIPE));

  // `true` keeps the shell from running ls in its own place, so ls lists
  // the shell's descriptors and not its own listing's.
  std::shared_ptr<TaskRun> run = RunShell("ls /proc/$$/fd; true");
  // The signal state as the launched program itself has it (a shell blocks
  // signals for a moment whenever it starts a command).
  std::string status = RunProgram("/bin/cat", {"/proc/self/status"})->output;
  std::istringstream fds(run->output);
  std::string fd;
  std::vector<std::string> seen;
  while (fds >> fd)
    seen.push_back(fd);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "1"), seen.end());
  for (const std::string& each : seen)
    EXPECT_TRUE(each == "0" || each == "1" || each == "2")
        << "descriptor " << each << " reached the child";
  EXPECT_FALSE(SignalSet(status, "SigIgn") & Bit(SIGPIPE));
  EXPECT_EQ(SignalSet(status, "SigBlk"), 0u);
}

TEST(TaskTest, LaunchFailuresAreReportedAsText) {
  tessaline_test::ScopedTempDir temp("task");
  const fs::path& dir = temp.path();
  std::ofstream(dir / "plain") << "#!/bin/sh\necho no\n";  // Not executable.
  std::ofstream(dir / "garbage") << "neither a program nor a script\n";
  fs::permissions(dir / "garbage", fs::perms(0755));
  const struct {
    std::string path;
    std::string reason;
  } kCases[] = {
      {(dir / "missing").string(), "No such file or directory"},
      {dir.string(), "Permission denied"},
      {(dir / "plain").string(), "Permission denied"},
      {(dir / "garbage").string(), "Exec format error"},
      {"", "The task has no launch path"},
  };
  for (const auto& failure : kCases) {
    SCOPED_TRACE(failure.path);
    auto run = std::make_shared<TaskRun>();
    std::shared_ptr<Task> task = TaskRun::Prepare(run, failure.path, {});
    std::string error;
    EXPECT_FALSE(task->launch(&error));
    EXPECT_NE(error.find(failure.reason), std::string::npos) << error;
    EXPECT_NE(error.find(failure.path), std::string::npos) << error;
    EXPECT_FALSE(task->isRunning());
    EXPECT_EQ(task->processIdentifier(), 0);
    EXPECT_EQ(run->terminations, 0);
    task->standardOutput()->fileHandleForReading()->setReadabilityHandler(
        nullptr);
  }
}

TEST(TaskTest, LaunchesOnlyOnce) {
  auto run = std::make_shared<TaskRun>();
  std::shared_ptr<Task> task =
      TaskRun::Prepare(run, "/bin/sh", {"-c", "exit 0"});
  std::string error;
  ASSERT_TRUE(task->launch(&error)) << error;
  EXPECT_FALSE(task->launch(&error));
  EXPECT_EQ(error, "The task has already been launched");
  ASSERT_TRUE(run->WaitForEnd());
  EXPECT_EQ(run->terminations, 1);
}

TEST(TaskTest, RunsOnAfterItsOwnerLetsGo) {
  auto run = std::make_shared<TaskRun>();
  std::weak_ptr<Task> weak_task;
  {
    std::shared_ptr<Task> task = TaskRun::Prepare(
        run, "/bin/sh", {"-c", "sleep 0.2; echo late; exit 5"});
    weak_task = task;
    std::string error;
    ASSERT_TRUE(task->launch(&error)) << error;
  }
  EXPECT_FALSE(weak_task.expired()) << "a running task keeps itself";
  ASSERT_TRUE(run->WaitForEnd());
  EXPECT_EQ(run->output, "late\n");
  EXPECT_EQ(run->status, 5);
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!weak_task.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(weak_task.expired()) << "kept after its end";
}

}  // namespace
}  // namespace foundation
