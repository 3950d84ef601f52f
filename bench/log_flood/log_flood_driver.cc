// Log flood: a game that prints 200,000 log lines, its run time (from
// "playing" to "finished") with the launcher reading its output and
// forwarding every row to a log window, against the same Java command with
// its output to /dev/null, in the same run. Rounds alternate between the two
// after one warm-up each; the medians are compared.
//
// Environment: LOG_FLOOD_RUNS (default 3), LOG_FLOOD_LINES (default 200000).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game_bench.h"
#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_threads.h"
#include "test_support/web_process_memory.h"

namespace {

using game_bench::Clock;

struct Round {
  double seconds = -1;
  game_bench::Command command;
  // From "finished" to the log window showing the game's last row.
  double lastRowSeconds = -1;
  // While the game printed: the age of the newest row the window showed,
  // at its worst.
  double lagSeconds = -1;
  long webProcessPeakKiB = 0;
};

// Rounds of the launcher, for the log window's figures.
std::vector<Round> g_rounds;

// One instance: prepared, its log window opened and listening, then played
// to its end; timed from "playing" to "finished".
Round PlayOnce(const std::vector<std::string>& gameArguments) {
  Round round;
  CefRefPtr<game_bench::TimedPage> page = game_bench::TimedPage::Create();
  game_bench::Send(page.get(), "add_game_instance",
                   game_bench::AddGameArguments(gameArguments, true));
  auto ended = [&](const char* wanted) {
    return !page->Callbacks(wanted).empty() ||
           !page->Callbacks("failed").empty() ||
           !page->Callbacks("crashed").empty();
  };
  if (!game_bench::WaitUntil([&]() { return ended("ready"); },
                             std::chrono::seconds(60)) ||
      page->Callbacks("ready").empty()) {
    game_bench::Fail("the instance did not become ready");
    return round;
  }
  const std::string token = std::to_string(
      page->Callbacks("ready")[0].arguments->GetList(2)->GetInt(0));

  // A real log window, which the page asks for and which then listens.
  const size_t windows = cef_test::ListWindows().size();
  game_bench::Send(page.get(), "open_log_window", "[" + token + "]");
  if (cef_test::ListWindows().size() != windows + 1) {
    game_bench::Fail("no log window opened");
    return round;
  }
  CefRefPtr<CefBrowser> logWindow = cef_test::ListWindows().back().browser;
  cef_test::WaitForLoadFinished(logWindow, 20000);
  game_bench::Send(logWindow, "register_game_instance_log_listener",
                   "[" + token + "]");
  cef_test::FlushThread(TID_IO);

  game_bench::Send(page.get(), "start_game_instance", "[" + token + "]");
  if (!game_bench::WaitUntil([&]() { return ended("playing"); },
                             std::chrono::seconds(60)) ||
      page->Callbacks("playing").empty()) {
    game_bench::Fail("the game did not start");
    return round;
  }
  round.command = game_bench::FindGameProcess();
  // A look at the window every 100 ms while the game prints: how old the
  // newest row it shows is (the page keeps that row's time in data-newest),
  // by the page's own clock when the look runs. Counted once the window
  // shows rows of the flood, so that the game's own start, before it
  // prints, is not taken for a lag.
  std::string rowsText;
  cef_test::RunJavaScript(logWindow, "document.body.getAttribute('data-rows')",
                          &rowsText, 20000);
  const std::string rowsBefore =
      std::to_string(std::atol(rowsText.c_str() + (rowsText[0] == '"')));
  Clock::time_point nextLook = Clock::now();
  auto look = [&]() {
    std::string age;
    if (cef_test::RunJavaScript(
            logWindow,
            "(function(body) {"
            "  return Number(body.getAttribute('data-rows')) > " +
                rowsBefore +
                " + 2 ? Date.now() - Number(body.getAttribute('data-newest'))"
                " : -1; })(document.body)",
            &age, 20000)) {
      round.lagSeconds =
          std::max(round.lagSeconds, std::atof(age.c_str()) / 1000);
    }
  };
  if (!game_bench::WaitUntil(
          [&]() {
            if (ended("finished"))
              return true;
            if (Clock::now() >= nextLook) {
              look();
              nextLook = Clock::now() + std::chrono::milliseconds(100);
            }
            return false;
          },
          std::chrono::seconds(300)) ||
      page->Callbacks("finished").empty()) {
    game_bench::Fail("the game did not finish");
    return round;
  }
  round.seconds =
      std::chrono::duration<double>(page->Callbacks("finished")[0].time -
                                    page->Callbacks("playing")[0].time)
          .count();
  // The window's last row: how long after the game's end the page showed
  // it, and what its web process held at most meanwhile.
  const std::string last = "filler line " + gameArguments.back();
  std::string shown;
  game_bench::WaitUntil(
      [&]() {
        // The table's newest rows only: its whole text would cost the busy
        // page more than the rows themselves.
        return cef_test::RunJavaScript(
                   logWindow,
                   "(function(rows) { for (var i = rows.length - 1;"
                   " i >= 0 && i >= rows.length - 20; --i)"
                   " if (rows[i].textContent.indexOf('" +
                       last +
                       "') >= 0) return true; return false; })("
                       "document.getElementById('lines').rows)",
                   &shown, 20000) &&
               shown == "true";
      },
      std::chrono::seconds(300));
  round.lastRowSeconds =
      shown == "true" ? std::chrono::duration<double>(
                            Clock::now() - page->Callbacks("finished")[0].time)
                            .count()
                      : -1;
  round.webProcessPeakKiB = tessaline_test::WebProcessPeakKiB();
  cef_test::CloseWindowAsUser(logWindow);
  game_bench::WaitUntil(
      [&]() { return cef_test::ListWindows().size() == windows; },
      std::chrono::seconds(20));
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  const char* runsText = getenv("LOG_FLOOD_RUNS");
  const int runs = runsText ? std::max(1, atoi(runsText)) : 3;
  const char* linesText = getenv("LOG_FLOOD_LINES");
  const std::string lines = linesText ? linesText : "200000";
  const std::vector<std::string> gameArguments = {"--lines", lines};
  std::vector<double> launcher;
  std::vector<double> direct;
  auto drive = [&]() {
    // The first instance fetches and installs the version and warms up the
    // launcher's side; its command warms up the direct one.
    Round warm = PlayOnce(gameArguments);
    if (warm.seconds < 0 || warm.command.argv.empty() ||
        game_bench::RunDirectly(warm.command, std::string()) < 0) {
      game_bench::Fail("the warm-up round failed: " +
                       game_bench::Describe(warm.command));
      game_bench::CloseAllWindows();
      return;
    }
    game_bench::Alternate(
        runs,
        [&]() {
          g_rounds.push_back(PlayOnce(gameArguments));
          return g_rounds.back().seconds;
        },
        [&]() {
          const double seconds =
              game_bench::RunDirectly(warm.command, std::string());
          if (seconds < 0)
            game_bench::Fail("the direct run failed");
          return seconds;
        },
        &launcher, &direct);
    game_bench::CloseAllWindows();
  };
  const int result = game_bench::RunLauncherWith(drive, argc, argv);
  if (result != 0 || launcher.size() != static_cast<size_t>(runs) ||
      direct.size() != static_cast<size_t>(runs)) {
    std::fprintf(stderr, "bench log-flood: the run failed\n");
    return 1;
  }
  const double ours = game_bench::Median(launcher);
  const double bare = game_bench::Median(direct);
  std::printf(
      "bench log-flood: time ratio %.2f vs devnull (launcher %.3f s, devnull "
      "%.3f s, medians of %d runs of a game printing %s lines)\n",
      ours / bare, ours, bare, runs, lines.c_str());
  double latest = 0;
  double lag = -1;
  long peak = 0;
  for (const Round& round : g_rounds) {
    latest =
        round.lastRowSeconds < 0 ? -1 : std::max(latest, round.lastRowSeconds);
    lag = std::max(lag, round.lagSeconds);
    peak = std::max(peak, round.webProcessPeakKiB);
  }
  std::printf(
      "bench log-flood: the log window showed the last row at most %.2f s "
      "after the game's end, and while the game printed its newest row was at "
      "most %.2f s old (-1: no look came while it printed); its web process "
      "peaked at %ld MiB\n",
      latest, lag, peak / 1024);
  return 0;
}
