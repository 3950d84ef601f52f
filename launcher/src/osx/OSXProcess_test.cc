// The game process against real child processes: shell scripts whose output
// and end the process's callbacks must report completely and in order.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "osx/OSXProcess.h"
#include "shared/game/Process.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/wait_until.h"

namespace fs = boost::filesystem;

namespace {

constexpr auto kTimeout = std::chrono::seconds(10);

// Every call of a process's callbacks, in the order they came. Shared with
// the callbacks, so that it outlives whatever threads still hold them.
struct Calls {
  std::mutex mu;
  std::condition_variable changed;
  std::string output;
  size_t chunks = 0;
  std::vector<int> exits;
  bool output_after_exit = false;
  // An output call still running when the exit or another chunk came.
  int running = 0;
  bool overlapped = false;
  // The output callback takes its time over a chunk equal to this.
  std::string slow_chunk;
  // And this long over every chunk, as a reader that parses the output does.
  std::chrono::milliseconds per_chunk{0};

  static bool Hook(const std::shared_ptr<Calls>& calls, Process& process) {
    std::string error;
    bool hooked =
        process.TrackGameLog(error,
                             [calls](std::string chunk) {
                               calls->OnOutput(std::move(chunk));
                             }) &&
        process.OnClose([calls](int status) { calls->OnExit(status); }, error);
    EXPECT_EQ(error, "");
    return hooked;
  }

  void OnOutput(std::string chunk) {
    bool slow;
    {
      std::lock_guard<std::mutex> lock(mu);
      overlapped |= running > 0;
      ++running;
      output_after_exit |= !exits.empty();
      slow = !slow_chunk.empty() && chunk == slow_chunk;
      output += chunk;
      chunks += chunk.empty() ? 0 : 1;
    }
    if (slow)
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::this_thread::sleep_for(per_chunk);
    std::lock_guard<std::mutex> lock(mu);
    --running;
  }

  void OnExit(int status) {
    std::lock_guard<std::mutex> lock(mu);
    overlapped |= running > 0;
    exits.push_back(status);
    changed.notify_all();
  }

  bool WaitForExit() {
    std::unique_lock<std::mutex> lock(mu);
    return changed.wait_for(lock, kTimeout, [&] { return !exits.empty(); });
  }
};

// The number of descriptors this process has open.
size_t OpenDescriptors() {
  size_t count = 0;
  for (fs::directory_iterator it("/proc/self/fd"), end; it != end; ++it)
    ++count;
  return count;
}

// Waits until the open descriptors are back at `baseline`: the pipe of a
// process is closed only once its reader and its task have let go. (Fewer
// is fine: an earlier test's threads may still have been finishing when
// the baseline was taken.)
bool DescriptorsBackTo(size_t baseline) {
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (OpenDescriptors() > baseline) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class OSXProcessTest : public testing::Test {
 protected:
  fs::path WriteFile(const std::string& name,
                     const std::string& contents,
                     int mode = 0755) {
    fs::path path = dir_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path.string(), std::ios::binary) << contents;
    fs::permissions(path, fs::perms(mode));
    return path;
  }

  // Runs `program` to its end; the calls it made.
  std::shared_ptr<Calls> RunToEnd(
      const fs::path& program,
      std::vector<std::string> arguments,
      std::shared_ptr<Calls> calls = std::make_shared<Calls>()) {
    std::shared_ptr<Process> process =
        Process::Create(program, std::move(arguments));
    EXPECT_TRUE(Calls::Hook(calls, *process));
    std::string error;
    EXPECT_TRUE(process->Start(error)) << error;
    EXPECT_TRUE(calls->WaitForExit());
    std::lock_guard<std::mutex> lock(calls->mu);
    EXPECT_EQ(calls->exits.size(), 1u);
    EXPECT_FALSE(calls->output_after_exit);
    EXPECT_FALSE(calls->overlapped);
    return calls;
  }

  std::shared_ptr<Calls> RunShell(const std::string& script) {
    return RunToEnd("/bin/sh", {"-c", script});
  }

  tessaline_test::ScopedTempDir temp_{"process"};
  const fs::path dir_ = temp_.path();
};

TEST_F(OSXProcessTest, CreateResolvesAgainstTheCurrentDirectory) {
  fs::path game = WriteFile("bin/game", "#!/bin/sh\necho ran\n");
  fs::create_symlink("bin/game", dir_ / "link");
  fs::path previous = fs::current_path();
  fs::current_path(dir_ / "bin");
  std::shared_ptr<Process> process = Process::Create("./../link", {});
  fs::current_path(previous);

  EXPECT_EQ(process->GetExecutable(), game);
  EXPECT_TRUE(process->GetExecutable().is_absolute());
  EXPECT_THROW(Process::Create(dir_ / "missing", {}), fs::filesystem_error);
  EXPECT_EQ(RunToEnd(game, {})->output, "ran\n");
}

TEST_F(OSXProcessTest, ArgumentsArePassedEachAsOne) {
  fs::path echo = WriteFile("args",
                            "#!/bin/sh\necho $#\n"
                            "for a in \"$@\"; do printf '[%s]' \"$a\"; done\n");
  const struct {
    std::vector<std::string> arguments;
    std::string output;
  } kCases[] = {
      {{}, "0\n"},
      {{"a b", "", "\xC3\xBC", "-c"}, "4\n[a b][][\xC3\xBC][-c]"},
  };
  for (const auto& run : kCases) {
    SCOPED_TRACE(run.output);
    std::shared_ptr<Calls> calls = RunToEnd(echo, run.arguments);
    EXPECT_EQ(calls->output, run.output);
    EXPECT_EQ(calls->exits[0], 0);
  }
}

TEST_F(OSXProcessTest, ReportsTheExitStatusOnceWithoutOutput) {
  std::shared_ptr<Calls> calls = RunShell("exit 3");
  EXPECT_EQ(calls->output, "");
  EXPECT_EQ(calls->chunks, 0u);
  EXPECT_EQ(calls->exits, std::vector<int>{3});
}

TEST_F(OSXProcessTest, LargeBinaryOutputArrivesWholeBeforeTheExit) {
  // Several pipe-fulls with every byte value, text that is UTF-8 and bytes
  // that are not.
  std::string data = "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC\n";
  for (size_t i = 0; data.size() < (3 << 20); ++i)
    data.push_back(static_cast<char>((i * 131) % 256));
  fs::path file = WriteFile("data.bin", data, 0644);
  std::shared_ptr<Calls> calls =
      RunShell("cat '" + file.string() + "'; exit 7");
  EXPECT_TRUE(calls->output == data)
      << calls->output.size() << " of " << data.size() << " bytes";
  EXPECT_GT(calls->chunks, 1u);
  EXPECT_EQ(calls->exits, std::vector<int>{7});
}

TEST_F(OSXProcessTest, OutputWrittenJustBeforeTheEndComesFirst) {
  // The exit races the reader; whichever wins, the words come before it.
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    std::shared_ptr<Calls> calls =
        RunShell("printf 'line\\nlast words'; exit " + std::to_string(i % 2));
    EXPECT_EQ(calls->output, "line\nlast words");
    EXPECT_EQ(calls->exits, std::vector<int>{i % 2});
  }
}

TEST_F(OSXProcessTest, SlowOutputCallbackHoldsBackTheExit) {
  // The game writes the rest and ends while its first chunk is still being
  // handled: the rest, and then the exit, follow that call without
  // overlapping it.
  auto calls = std::make_shared<Calls>();
  calls->slow_chunk = "first";
  RunToEnd("/bin/sh",
           {"-c", "printf first; sleep 0.05; printf ' rest'; exit 2"}, calls);
  std::lock_guard<std::mutex> lock(calls->mu);
  EXPECT_EQ(calls->output, "first rest");
  EXPECT_EQ(calls->exits, std::vector<int>{2});
}

// True once process `pid` has ended (gone, or a zombie nobody reaped).
bool Ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && line.compare(close, 4, ") Z ") == 0;
}

// The game leaves a process behind that writes to the inherited pipe without
// pause, faster than the output is handled. The game's end is reported all
// the same, after its own last words; the pipe is closed then, so the
// leftover's next write ends it.
TEST_F(OSXProcessTest, ALeftoverWriterDoesNotHoldBackTheEnd) {
  const fs::path pid_file = dir_ / "leftover.pid";
  auto calls = std::make_shared<Calls>();
  // Slower than the writer, so that the pipe is never found empty.
  calls->per_chunk = std::chrono::milliseconds(1);
  std::shared_ptr<Process> process = Process::Create(
      "/bin/sh", {"-c", "yes leftover & echo $! > '" + pid_file.string() +
                            "'; echo last words; exit 1"});
  ASSERT_TRUE(Calls::Hook(calls, *process));
  std::string error;
  ASSERT_TRUE(process->Start(error)) << error;
  const bool ended = calls->WaitForExit();
  pid_t leftover = 0;
  std::ifstream(pid_file.string()) >> leftover;
  ASSERT_GT(leftover, 0);
  EXPECT_TRUE(ended) << "the exit waited for the leftover writer";
  {
    std::lock_guard<std::mutex> lock(calls->mu);
    EXPECT_EQ(calls->exits, std::vector<int>{1});
    EXPECT_NE(calls->output.find("last words\n"), std::string::npos);
    EXPECT_FALSE(calls->output_after_exit);
  }
  EXPECT_TRUE(tessaline_test::WaitUntil([&] { return Ended(leftover); }))
      << "its writes go nowhere and end it";
  kill(leftover, SIGKILL);
}

TEST_F(OSXProcessTest, SignalDeathIsAnExitWithTheSignalNumber) {
  std::shared_ptr<Calls> calls = RunShell("echo dying; kill -KILL $$");
  EXPECT_EQ(calls->output, "dying\n");
  EXPECT_EQ(calls->exits, std::vector<int>{SIGKILL});
}

TEST_F(OSXProcessTest, StartFailureGivesTheReasonAndLeavesNothingBehind) {
  const size_t baseline = OpenDescriptors();
  const struct {
    const char* name;
    int mode;
    bool remove;
    const char* reason;
  } kCases[] = {
      {"removed", 0755, true, "No such file or directory"},
      {"not-executable", 0644, false, "Permission denied"},
  };
  auto calls = std::make_shared<Calls>();
  for (const auto& failure : kCases) {
    SCOPED_TRACE(failure.name);
    fs::path game =
        WriteFile(failure.name, "#!/bin/sh\necho no\n", failure.mode);
    std::shared_ptr<Process> process = Process::Create(game, {});
    if (failure.remove)
      fs::remove(game);
    ASSERT_TRUE(Calls::Hook(calls, *process));
    std::string error;
    EXPECT_FALSE(process->Start(error));
    EXPECT_NE(error.find(failure.reason), std::string::npos) << error;
    EXPECT_NE(error.find(game.string()), std::string::npos) << error;
  }
  EXPECT_TRUE(DescriptorsBackTo(baseline));
  std::lock_guard<std::mutex> lock(calls->mu);
  EXPECT_TRUE(calls->exits.empty());
  EXPECT_EQ(calls->output, "");
}

TEST_F(OSXProcessTest, StartsOnlyOnceAndTakesNoCallbackAfterwards) {
  auto calls = std::make_shared<Calls>();
  std::shared_ptr<Process> process =
      Process::Create("/bin/sh", {"-c", "exit 0"});
  ASSERT_TRUE(Calls::Hook(calls, *process));
  std::string error;
  ASSERT_TRUE(process->Start(error)) << error;
  EXPECT_FALSE(process->Start(error));
  EXPECT_FALSE(process->OnClose([](int) {}, error));
  EXPECT_FALSE(process->TrackGameLog(error, [](std::string) {}));
  EXPECT_EQ(error, "The game process has already been started");
  ASSERT_TRUE(calls->WaitForExit());
  std::lock_guard<std::mutex> lock(calls->mu);
  EXPECT_EQ(calls->exits, std::vector<int>{0});
}

TEST_F(OSXProcessTest, ReleasedProcessLeavesTheChildRunningUntouched) {
  const size_t baseline = OpenDescriptors();
  fs::path marker = dir_ / "marker";
  auto calls = std::make_shared<Calls>();
  {
    std::shared_ptr<Process> process = Process::Create(
        "/bin/sh", {"-c", "echo early; sleep 0.3; echo late; : > '" +
                              marker.string() + "'; exit 4"});
    ASSERT_TRUE(Calls::Hook(calls, *process));
    std::string error;
    ASSERT_TRUE(process->Start(error)) << error;
  }
  // The child still runs and writes; once it has ended, its pipe, reader and
  // task are all gone.
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_TRUE(DescriptorsBackTo(baseline));
  std::lock_guard<std::mutex> lock(calls->mu);
  EXPECT_TRUE(calls->exits.empty());
  EXPECT_EQ(calls->output.find("late"), std::string::npos);
}

TEST_F(OSXProcessTest, ExitCallbackMayReleaseTheLastReference) {
  auto calls = std::make_shared<Calls>();
  auto holder = std::make_shared<std::shared_ptr<Process>>(
      Process::Create("/bin/sh", {"-c", "echo bye"}));
  std::weak_ptr<Process> weak = *holder;
  std::string error;
  ASSERT_TRUE(Calls::Hook(calls, **holder));
  // As the game's finish function does: the owner lets go on the exit.
  ASSERT_TRUE((*holder)->OnClose(
      [calls, holder](int status) {
        holder->reset();
        std::lock_guard<std::mutex> lock(calls->mu);
        calls->exits.push_back(status);
        calls->changed.notify_all();
      },
      error));
  ASSERT_TRUE((*holder)->Start(error)) << error;
  ASSERT_TRUE(calls->WaitForExit());
  auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!weak.expired() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(weak.expired());
  std::lock_guard<std::mutex> lock(calls->mu);
  EXPECT_EQ(calls->output, "bye\n");
}

TEST_F(OSXProcessTest, GameGetsNoLauncherDescriptorAndDefaultSigpipe) {
  int stray = open("/dev/null", O_RDONLY);  // Not close-on-exec.
  ASSERT_GE(stray, 0);
  sighandler_t previous = signal(SIGPIPE, SIG_IGN);
  // `true` keeps the shell from replacing itself with the last command.
  std::shared_ptr<Calls> calls =
      RunShell("ls /proc/$$/fd; grep SigIgn /proc/$$/status; true");
  signal(SIGPIPE, previous);
  close(stray);

  std::istringstream words(calls->output);
  std::string word;
  unsigned long long ignored = ~0ULL;
  while (words >> word) {
    if (word == "SigIgn:") {
      words >> word;
      ignored = std::strtoull(word.c_str(), nullptr, 16);
    } else {
      EXPECT_TRUE(word == "0" || word == "1" || word == "2")
          << "descriptor " << word << " reached the game";
    }
  }
  EXPECT_EQ(ignored & (1ULL << (SIGPIPE - 1)), 0u) << calls->output;
}

}  // namespace
