// bench_prepare [--dir DIR] [--runs N] [--only prepare|road]
//
// A game version of 60 libraries (about 150 MiB) and 4,000 asset objects,
// written once below DIR (by default a folder of the build tree) and reused
// by later runs.
//
// prepare: every file present. Our time runs from the add request (the
//   version description read into the instance's files and its starter)
//   through the preparation to the "ready" report; the peer, in the same run,
//   hashes the same files with sha1sum through xargs -P$(nproc) and stats
//   every asset object, which is the work the preparation has to do. The
//   page cache is warmed by one run of each first; the best of N (3 by
//   default) counts.
// road: an empty work directory against the loopback content server. Our
//   time runs from the add request through the preparation and the start's
//   downloads to the point where the game process would be started; the
//   peer is one curl invocation fetching the same files one after another.
//   N rounds (9 by default) of one run each, who goes first changing every
//   round; the ratio is the median of the rounds' ratios, the times the
//   medians of each side's.
//
// The launcher's log (and the peers' error output) goes to DIR/launcher.log.
//
// Prints one line per comparison:
//   bench prepare: time ratio R vs sha1sum-xargs (ours X s, sha1sum-xargs Y s)
//   bench road: time ratio R vs curl (ours X s, curl Y s)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "console.h"
#include "starter_runs.h"
#include "version_fixture.h"

#ifndef TESSALINE_BENCH_PREPARE_DATA
#error "TESSALINE_BENCH_PREPARE_DATA comes from bench/prepare/CMakeLists.txt"
#endif

namespace fs = boost::filesystem;
using bench_prepare::Die;
using bench_prepare::Fixture;
using bench_prepare::FixtureFile;
using bench_prepare::Note;

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Writes the absolute paths of the work directory's files of `kind`,
// NUL-separated, for xargs -0.
void WriteList(const Fixture& fixture,
               const std::string& kind,
               const fs::path& list) {
  std::ofstream out(list.string(), std::ios::binary | std::ios::trunc);
  for (const FixtureFile& file : fixture.files) {
    if (file.kind == kind)
      out << (fixture.workDir / file.path).string() << '\0';
  }
  if (!out)
    Die("cannot write " + list.string());
}

// The peer of "prepare": the digests of every file the preparation hashes,
// one sha1sum per file and nproc at a time, then the status of every asset
// object.
class Baseline {
 public:
  explicit Baseline(const Fixture& fixture) {
    const fs::path hashList = fixture.dataDir / "hash.list";
    const fs::path statList = fixture.dataDir / "stat.list";
    WriteList(fixture, "hash", hashList);
    WriteList(fixture, "stat", statList);
    const long jobs = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    command_ = "xargs -0 -P " + std::to_string(jobs) + " -n 1 sha1sum -- < " +
               bench_prepare::ShellQuoted(hashList) +
               " > /dev/null && xargs -0 stat -c %s -- < " +
               bench_prepare::ShellQuoted(statList) + " > /dev/null";
  }

  double Run() const {
    const auto start = std::chrono::steady_clock::now();
    const int status = system(command_.c_str());
    const double seconds = Seconds(std::chrono::steady_clock::now() - start);
    if (status != 0)
      Die("the baseline failed (" + std::to_string(status) + "): " + command_);
    return seconds;
  }

 private:
  std::string command_;
};

// Notes every time of both sides.
void NoteRuns(const char* name,
              const char* peer,
              const std::vector<double>& ours,
              const std::vector<double>& theirs) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(3);
  text << name << " runs (s): ours";
  for (double t : ours)
    text << " " << t;
  text << "; " << peer;
  for (double t : theirs)
    text << " " << t;
  Note(text.str());
}

void Report(const char* name,
            const char* peer,
            double ratio,
            double ours,
            double theirs) {
  printf("bench %s: time ratio %.2f vs %s (ours %.3f s, %s %.3f s)\n", name,
         ratio, peer, ours, peer, theirs);
  fflush(stdout);
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Alternates `runs` runs of the peer and of ours, notes every time and
// prints the summary line of the best of each.
void CompareBest(const char* name,
                 const char* peer,
                 int runs,
                 const std::function<double()>& ourRun,
                 const std::function<double()>& peerRun) {
  std::vector<double> ours, theirs;
  for (int i = 0; i < runs; ++i) {
    theirs.push_back(peerRun());
    ours.push_back(ourRun());
  }
  NoteRuns(name, peer, ours, theirs);
  const double best = *std::min_element(ours.begin(), ours.end());
  const double peerBest = *std::min_element(theirs.begin(), theirs.end());
  Report(name, peer, best / peerBest, best, peerBest);
}

// `rounds` rounds of one run of each side, who goes first changing every
// round, so that a drift in the machine's speed falls on both alike. The
// ratio is the median of the rounds' ratios (each round's two runs lie
// close in time), the times the medians of each side's.
void CompareMedians(const char* name,
                    const char* peer,
                    int rounds,
                    const std::function<double()>& ourRun,
                    const std::function<double()>& peerRun) {
  std::vector<double> ours, theirs, ratios;
  for (int i = 0; i < rounds; ++i) {
    if (i % 2 == 0) {
      ours.push_back(ourRun());
      theirs.push_back(peerRun());
    } else {
      theirs.push_back(peerRun());
      ours.push_back(ourRun());
    }
    ratios.push_back(ours.back() / theirs.back());
  }
  NoteRuns(name, peer, ours, theirs);
  Report(name, peer, Median(ratios), Median(ours), Median(theirs));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dataDir = TESSALINE_BENCH_PREPARE_DATA;
  int runs = 0;  // 0: each comparison's own default
  bool prepare = true;
  bool road = true;
  for (int i = 1; i < argc; ++i) {
    if (!strcmp(argv[i], "--dir") && i + 1 < argc) {
      dataDir = argv[++i];
    } else if (!strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::max(1, atoi(argv[++i]));
    } else if (!strcmp(argv[i], "--only") && i + 1 < argc &&
               (!strcmp(argv[i + 1], "prepare") ||
                !strcmp(argv[i + 1], "road"))) {
      const std::string only = argv[++i];
      prepare = only == "prepare";
      road = only == "road";
    } else {
      fprintf(stderr,
              "usage: %s [--dir DIR] [--runs N] [--only prepare|road]\n",
              argv[0]);
      return 2;
    }
  }

  const Fixture fixture = bench_prepare::LoadOrCreateFixture(
      dataDir, bench_prepare::FixtureParameters());
  char summary[160];
  snprintf(summary, sizeof(summary),
           "%zu files: %.1f MiB hashed, %.1f MiB of asset objects",
           fixture.files.size(), fixture.TotalBytes("hash") / 1048576.0,
           fixture.TotalBytes("stat") / 1048576.0);
  Note(summary);
  bench_prepare::SendLogTo(fixture.dataDir / "launcher.log");

  bench_prepare::StarterRuns starter(fixture);
  if (prepare) {
    const Baseline baseline(fixture);
    // Warm the page cache with one run of each.
    baseline.Run();
    starter.Prepare();
    CompareBest(
        "prepare", "sha1sum-xargs", runs > 0 ? runs : 3,
        [&] { return starter.Prepare(); }, [&] { return baseline.Run(); });
  }
  if (road) {
    // The first fetch reads the served files into the page cache.
    starter.CurlRoad();
    CompareMedians(
        "road", "curl", runs > 0 ? runs : 9, [&] { return starter.Road(); },
        [&] { return starter.CurlRoad(); });
  }
  return 0;
}
