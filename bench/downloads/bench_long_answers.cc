// bench_long_answers [--events N] [--answer-mb M] [--rounds R]
//
// The launcher's analytics against an endpoint whose every answer is long:
// the content server, in a process of its own, answers each batch with M MB
// (10 by default), and N events (200) are posted at once, as a page's flood
// of events would be. An answer counts by its status and is read only up to
// a few KiB, so what the launcher holds meanwhile must stay small however
// long the answers are. Each of the R rounds (5) takes the process's peak
// resident size while its events are under way, over its size right before
// they were posted, and the time from the first post to the last result.
// Prints one line, with the largest growth and the median time:
//   bench long-answers: peak RSS +X MiB, Y ms for N events (M MB answers)

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "include/test/cef_test_threads.h"
#include "shared/io/Analytics.h"
#include "test_support/wait_until.h"

#ifndef TESSALINE_CONTENT_SERVER
#error "TESSALINE_CONTENT_SERVER comes from bench/downloads/CMakeLists.txt"
#endif

extern char** environ;

namespace fs = boost::filesystem;

namespace {

[[noreturn]] void Die(const std::string& message) {
  fprintf(stderr, "bench_long_answers: %s\n", message.c_str());
  exit(1);
}

// The content server serving `root`, in a child process.
class ServerProcess {
 public:
  explicit ServerProcess(const fs::path& root) {
    int ends[2];
    if (pipe(ends) != 0)
      Die("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    std::string program = TESSALINE_CONTENT_SERVER;
    std::string folder = root.string();
    char* argv[] = {&program[0], const_cast<char*>("--root"), &folder[0],
                    nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) !=
        0) {
      Die("cannot start " + program);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    // Its first line, once it listens, is its base URL.
    char c;
    while (read(ends[0], &c, 1) == 1 && c != '\n')
      url_ += c;
    close(ends[0]);
    if (url_.compare(0, 7, "http://") != 0)
      Die("the content server gave no URL");
  }
  ~ServerProcess() {
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
  }

  const std::string& url() const { return url_; }

 private:
  pid_t pid_ = -1;
  std::string url_;
};

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.compare(0, prefix.size(), prefix) == 0)
      return atol(line.c_str() + prefix.size());
  }
  Die(std::string("no ") + field + " in /proc/self/status");
}

// Starts the peak resident size (VmHWM) afresh from the current size.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  if (!clear)
    Die("cannot reset the peak resident size (/proc/self/clear_refs)");
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int events = 200;
  int answerMB = 10;
  int rounds = 5;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--events") && i + 1 < argc) {
      events = std::max(1, atoi(argv[++i]));
    } else if (!strcmp(argv[i], "--answer-mb") && i + 1 < argc) {
      answerMB = std::max(1, atoi(argv[++i]));
    } else if (!strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::max(1, atoi(argv[++i]));
    } else {
      fprintf(stderr, "usage: %s [--events N] [--answer-mb M] [--rounds R]\n",
              argv[0]);
      return 2;
    }
  }

  fs::path root = fs::temp_directory_path() /
                  fs::unique_path("bench-long-answers-%%%%%%%%");
  cef_test::ScopedBrowserThreads threads;
  long largestGrowthKiB = 0;
  std::vector<double> times;
  {
    ServerProcess server(root);
    Analytics analytics(server.url());
    // Every batch goes to the run's own path; its answer is one long file.
    fs::path answer =
        root / "tenants/tessalineprod/routes/java" / analytics.uuid;
    fs::create_directories(answer.parent_path());
    std::ofstream(answer.string(), std::ios::binary)
        << std::string(static_cast<size_t>(answerMB) * 1000 * 1000, 'x');

    for (int round = 0; round < rounds; ++round) {
      std::atomic<int> results{0};
      std::atomic<int> taken{0};
      ResetPeak();
      const long before = StatusKiB("VmRSS");
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < events; ++i) {
        analytics.PostEvent(*AnalyticsEvents::startup, nullptr, [&](bool ok) {
          taken += ok ? 1 : 0;
          ++results;
        });
      }
      if (!tessaline_test::WaitUntil([&] { return results == events; },
                                     std::chrono::seconds(120))) {
        Die("not every event had its result");
      }
      const double ms = std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count();
      const long growth = StatusKiB("VmHWM") - before;
      fprintf(stderr,
              "  round %d: peak RSS +%.1f MiB, %.0f ms, %d of %d taken\n",
              round + 1, growth / 1024.0, ms, taken.load(), events);
      if (taken != events)
        Die("the endpoint's 200 did not count for every event");
      largestGrowthKiB = std::max(largestGrowthKiB, growth);
      times.push_back(ms);
    }
  }
  fs::remove_all(root);
  printf(
      "bench long-answers: peak RSS +%.1f MiB, %.0f ms for %d events (%d MB "
      "answers)\n",
      largestGrowthKiB / 1024.0, Median(times), events, answerMB);
  return 0;
}
