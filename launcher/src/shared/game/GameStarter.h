// The game controller's view of a game instance before its game runs: an
// instance that can be prepared and started.

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMESTARTER_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMESTARTER_H_

#include <memory>
#include <utility>

#include <boost/thread/future.hpp>

#include "include/cef_browser.h"

class GameCallbacks;
class Process;

// Held by the game controller through std::shared_ptr from
// "add_game_instance" until a start succeeds. All operations are called on
// CEF's UI thread and return at once.
class GameStarter {
 public:
  // The instance's callbacks and its created, not yet started process on
  // success; two empty pointers on failure.
  using StartResult =
      std::pair<std::shared_ptr<GameCallbacks>, std::shared_ptr<Process>>;

  virtual ~GameStarter() {}

  // Begins the preparation in the background; called once, right after the
  // starter is stored. The outcome reaches the page as "ready" or "failed".
  virtual void Prepare() = 0;

  // Begins the start in the background. The future is ready once the start
  // has ended; it carries the asynchronous launch policy, so a continuation
  // attached with then() runs on a thread of its own. A failure has already
  // been reported to the page when the future holds the empty pair.
  virtual boost::future<StartResult> Start() = 0;

  // The given browser window is closing; the instance forgets it.
  virtual void OnBrowserClosed(CefRefPtr<CefBrowser> browser) = 0;

  // The instance's log lines go to `browser` from now on.
  virtual void SetLogListener(CefRefPtr<CefBrowser> browser) = 0;
  // The page of `browser` has taken the log lines sent to it; the next may
  // go (GameCallbacks::OnLogRowsTaken). Starters without a log of their own
  // ignore it.
  virtual void OnLogRowsTaken(CefRefPtr<CefBrowser> /*browser*/) {}
};

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMESTARTER_H_
