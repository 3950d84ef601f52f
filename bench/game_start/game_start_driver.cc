// Game start: for an installed version, the time from the launcher page's
// startGame(token) to the game's first row reaching the log window, against the
// same Java command started directly (to its first output of that row), in the
// same run. Rounds alternate between the two after one warm-up each; the
// medians are compared.
//
// Environment: GAME_START_RUNS (default 7).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fixtures.h"
#include "game_bench.h"
#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_threads.h"

namespace {

using game_bench::Clock;

// The game lingers after its banner, so that its command can be read.
const std::vector<std::string> kGameArguments = {"--sleep", "300"};

struct Round {
  double seconds = -1;
  game_bench::Command command;
};

// One instance of the installed version: prepared, then started and timed
// from the start request to the banner row in the log window.
Round PlayOnce() {
  Round round;
  CefRefPtr<game_bench::TimedPage> page = game_bench::TimedPage::Create();
  CefRefPtr<game_bench::TimedPage> log = game_bench::TimedPage::Create();
  game_bench::Send(page.get(), "add_game_instance",
                   game_bench::AddGameArguments(kGameArguments));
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
  const int token =
      page->Callbacks("ready")[0].arguments->GetList(2)->GetInt(0);
  game_bench::Send(log.get(), "register_game_instance_log_listener",
                   "[" + std::to_string(token) + "]");
  cef_test::FlushThread(TID_IO);

  // The launcher page asks, through its object, as a Play button does.
  CefRefPtr<CefBrowser> launcher = cef_test::ListWindows().front().browser;
  std::string ignored;
  const Clock::time_point start = Clock::now();
  if (!cef_test::RunJavaScript(
          launcher, "ZOZevazuze.startGame(" + std::to_string(token) + "); 0",
          &ignored, 20000)) {
    game_bench::Fail("the launcher page did not run startGame");
    return round;
  }
  Clock::time_point banner;
  if (!game_bench::WaitUntil(
          [&]() {
            return log->FirstRowWith(tessaline_fixtures::kGameBanner,
                                     &banner) ||
                   !page->Callbacks("failed").empty();
          },
          std::chrono::seconds(60)) ||
      !log->FirstRowWith(tessaline_fixtures::kGameBanner, &banner)) {
    game_bench::Fail("the game's banner did not arrive");
    return round;
  }
  round.command = game_bench::FindGameProcess();
  if (!game_bench::WaitUntil([&]() { return ended("finished"); },
                             std::chrono::seconds(60)) ||
      page->Callbacks("finished").empty()) {
    game_bench::Fail("the game did not finish");
    return round;
  }
  round.seconds = std::chrono::duration<double>(banner - start).count();
  return round;
}

}  // namespace

int main(int argc, char** argv) {
  const char* runsText = getenv("GAME_START_RUNS");
  const int runs = runsText ? std::max(1, atoi(runsText)) : 7;
  std::vector<double> launcher;
  std::vector<double> direct;
  auto drive = [&]() {
    // The launcher page, with its object, starts every game.
    CefRefPtr<CefBrowser> window = cef_test::ListWindows().front().browser;
    if (!game_bench::WaitUntil(
            [&]() {
              std::string type;
              return cef_test::RunJavaScript(window, "typeof ZOZevazuze", &type,
                                             20000) &&
                     type == "\"object\"";
            },
            std::chrono::seconds(30))) {
      game_bench::Fail("the launcher page has no object");
      game_bench::CloseAllWindows();
      return;
    }
    // The first instance fetches and installs the version; the second warms
    // up both sides.
    if (PlayOnce().seconds < 0) {
      game_bench::CloseAllWindows();
      return;
    }
    Round warm = PlayOnce();
    if (warm.seconds < 0 || warm.command.argv.empty()) {
      game_bench::Fail("the warm-up round found no game process");
      game_bench::CloseAllWindows();
      return;
    }
    if (game_bench::RunDirectly(warm.command, tessaline_fixtures::kGameBanner) <
        0) {
      game_bench::Fail("the game's command failed when started directly: " +
                       game_bench::Describe(warm.command));
      game_bench::CloseAllWindows();
      return;
    }
    game_bench::Alternate(
        runs, []() { return PlayOnce().seconds; },
        [&]() {
          const double seconds = game_bench::RunDirectly(
              warm.command, tessaline_fixtures::kGameBanner);
          if (seconds < 0)
            game_bench::Fail("the direct start failed");
          return seconds;
        },
        &launcher, &direct);
    game_bench::CloseAllWindows();
  };
  const int result = game_bench::RunLauncherWith(drive, argc, argv);
  if (result != 0 || launcher.size() != static_cast<size_t>(runs) ||
      direct.size() != static_cast<size_t>(runs)) {
    std::fprintf(stderr, "bench game-start: the run failed\n");
    return 1;
  }
  const double ours = game_bench::Median(launcher);
  const double bare = game_bench::Median(direct);
  std::printf(
      "bench game-start: time ratio %.2f vs direct-java (launcher %.3f s, "
      "direct-java %.3f s, medians of %d runs, the page's startGame to the "
      "game's first row)\n",
      ours / bare, ours, bare, runs);
  return 0;
}
