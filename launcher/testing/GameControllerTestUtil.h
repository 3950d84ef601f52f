// A game starter for the game controller's tests: its start ends when the
// test says so.

#ifndef LAUNCHER_TESTING_GAMECONTROLLERTESTUTIL_H_
#define LAUNCHER_TESTING_GAMECONTROLLERTESTUTIL_H_

#include <vector>

#include "shared/game/GameStarter.h"

namespace game_test {

// A starter whose start the test ends by hand. UI (test) thread only,
// except that the controller's continuation takes the promise's value.
class FakeStarter : public GameStarter {
 public:
  void Prepare() override { ++prepared; }
  boost::future<StartResult> Start() override {
    ++starts;
    promise = boost::promise<StartResult>();
    return promise.get_future();
  }
  void OnBrowserClosed(CefRefPtr<CefBrowser> browser) override {
    closed.push_back(browser);
  }
  void SetLogListener(CefRefPtr<CefBrowser> browser) override {
    listeners.push_back(browser);
  }

  int prepared = 0;
  int starts = 0;
  boost::promise<StartResult> promise;
  std::vector<CefRefPtr<CefBrowser>> closed;
  std::vector<CefRefPtr<CefBrowser>> listeners;
};

}  // namespace game_test

#endif  // LAUNCHER_TESTING_GAMECONTROLLERTESTUTIL_H_
