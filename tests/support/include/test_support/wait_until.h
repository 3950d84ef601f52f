// The one way tests wait for work on other threads: poll a condition until it
// holds or a time-out passes. Tests never sleep for a fixed time and then
// assert; they wait for the state they expect, and assert that it came.
//
// A test running on the browser's UI thread whose condition needs the main
// loop to run (window events, UI tasks) waits with cef_test::RunUIUntil or
// cef_test::WaitUntil instead, which iterate the loop between the checks.

#ifndef TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_WAIT_UNTIL_H_
#define TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_WAIT_UNTIL_H_

#include <chrono>
#include <functional>
#include <thread>

namespace tessaline_test {

// Generous: a loaded machine running tests in parallel is slow, and a wait
// that succeeds returns as soon as its condition holds.
constexpr std::chrono::milliseconds kDefaultWait = std::chrono::seconds(20);

// True as soon as `condition` holds, false when it still does not after
// `timeout`. The condition is checked first, then about every millisecond
// from the calling thread, and once more at the deadline.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = kDefaultWait) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tessaline_test

#endif  // TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_WAIT_UNTIL_H_
