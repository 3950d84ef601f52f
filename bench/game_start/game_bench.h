// What the game benchmarks share: the launcher run in this process against
// the fixtures' content server, requests handed to the host as a launcher
// page sends them, pages that note when each reply reached them, and the
// same Java command started directly for comparison.
//
// RunLauncher runs once per process, so a benchmark does all its rounds in
// one launcher run, from a drive function on the launcher's UI thread.

#ifndef BENCH_GAME_START_GAME_BENCH_H_
#define BENCH_GAME_START_GAME_BENCH_H_

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_values.h"

namespace game_bench {

typedef std::chrono::steady_clock Clock;

// A page without a window that keeps every process message sent to it with
// the moment it arrived. Any thread may send; the readers lock.
class TimedPage : public CefBrowser {
 public:
  struct Message {
    std::string name;
    CefRefPtr<CefListValue> arguments;  // a copy
    Clock::time_point time;
  };

  static CefRefPtr<TimedPage> Create();

  std::vector<Message> Messages(const std::string& name) const;
  size_t Count(const std::string& name) const;
  // The arrival of the first "game_instance_log" row whose message holds
  // `text`, or none yet.
  bool FirstRowWith(const std::string& text, Clock::time_point* time) const;
  // The "game_callback" messages of `type`.
  std::vector<Message> Callbacks(const std::string& type) const;
  void Clear();

  // CefBrowser methods:
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  bool CanGoBack() override { return false; }
  void GoBack() override {}
  bool CanGoForward() override { return false; }
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void ReloadIgnoreCache() override {}
  void StopLoad() override {}
  int GetIdentifier() override { return identifier_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override {
    return that && that->GetIdentifier() == identifier_;
  }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return false; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<int64>&) override {}
  void GetFrameNames(std::vector<CefString>&) override {}
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

 private:
  explicit TimedPage(int identifier) : identifier_(identifier) {}

  const int identifier_;
  mutable std::mutex lock_;
  std::vector<Message> messages_;  // guarded by lock_

  IMPLEMENT_REFCOUNTING(TimedPage);
};

// Runs RunLauncher in a fresh working directory with the launcher's server
// settings pointed at a content server of the fixtures; `drive` runs on the
// UI thread once the launcher window exists and must end by closing every
// window. Returns 0 when the launcher quit cleanly and `drive` reported no
// failure (Fail), else 1.
int RunLauncherWith(std::function<void()> drive, int argc, char** argv);
// Marks the run as failed and says why; the drive should then return.
void Fail(const std::string& why);
// The launcher's working directory during the run.
std::string WorkDir();

// Hands the request to the client handler as the launcher page sends it
// from `page`, the arguments being the JSON array `arguments`.
bool Send(CefRefPtr<CefBrowser> page,
          const std::string& name,
          const std::string& arguments);
// The arguments of "add_game_instance" for the fixture version with
// `gameArguments`; `plainOutput` leaves out the version's logging
// configuration, so that the game prints plain lines.
std::string AddGameArguments(const std::vector<std::string>& gameArguments,
                             bool plainOutput = false);
// Iterates the UI loop until `done` or `timeout`; false on time-out.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout);
// Closes every launcher window as its user would.
void CloseAllWindows();

// The command line and folder of this process's running Java child (the
// started game), read from /proc; empty when there is none.
struct Command {
  std::vector<std::string> argv;
  std::string cwd;
};
Command FindGameProcess();
// The command as one line, for messages.
std::string Describe(const Command& command);

// Starts `command` directly. With `untilText`, returns the time from the
// start to the moment its standard output first holds that text, and then
// drains the rest; otherwise its output goes to /dev/null and the time is
// to its exit. Waits for its exit either way; negative on failure.
double RunDirectly(const Command& command, const std::string& untilText);

// Runs `runs` rounds of each side, the side that goes first alternating so
// that neither always follows the other. Each round returns its seconds, or
// a negative number when it failed, which ends the rounds (false).
bool Alternate(int runs,
               const std::function<double()>& launcherRound,
               const std::function<double()>& directRound,
               std::vector<double>* launcher,
               std::vector<double>* direct);

// The median of `samples` (seconds).
double Median(std::vector<double> samples);

}  // namespace game_bench

#endif  // BENCH_GAME_START_GAME_BENCH_H_
