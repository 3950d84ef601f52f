// Test control: the browser threads without CefInitialize, and waits on them.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_THREADS_H_
#define CEF_INCLUDE_TEST_CEF_TEST_THREADS_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <chrono>
#include <functional>

#include "include/cef_task.h"

namespace cef_test {

// Starts the browser threads (the constructing thread becomes TID_UI) and
// stops them when destroyed, as CefInitialize and CefShutdown would.
class ScopedBrowserThreads {
 public:
  ScopedBrowserThreads();
  ~ScopedBrowserThreads();

  ScopedBrowserThreads(const ScopedBrowserThreads&) = delete;
  ScopedBrowserThreads& operator=(const ScopedBrowserThreads&) = delete;
};

// On the UI thread: iterates the default main context until `done` returns
// true (true) or `timeout` has passed (false). `done` is checked first.
bool RunUIUntil(std::function<bool()> done, std::chrono::milliseconds timeout);

// Posts a marker to `thread` and waits until it has run, so that every task
// posted there before has run too. For TID_UI it must be called on the UI
// thread and iterates the main context meanwhile. False when the post fails
// or the marker has not run within `timeout`.
bool FlushThread(CefThreadId thread,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Posts `task` to run once on `thread`; false (and `task` dropped unrun) when
// the thread does not run.
bool PostFunction(CefThreadId thread, std::function<void()> task);

// Runs `task` on `thread` and waits until it has run, as FlushThread waits.
// False when the post fails or the time-out passes first.
bool RunOnThread(CefThreadId thread,
                 std::function<void()> task,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

// While an instance lives, every post to `thread` fails, as posts do while
// the browser shuts down, and the thread goes on running what it already
// has: for the code paths that must cope with a failed post.
class ScopedRefusedPosts {
 public:
  explicit ScopedRefusedPosts(CefThreadId thread);
  ~ScopedRefusedPosts();

  ScopedRefusedPosts(const ScopedRefusedPosts&) = delete;
  ScopedRefusedPosts& operator=(const ScopedRefusedPosts&) = delete;

 private:
  const CefThreadId thread_;
};

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_THREADS_H_
