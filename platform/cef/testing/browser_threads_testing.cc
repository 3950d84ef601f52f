// The test control of include/test/cef_test_threads.h.

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/test/cef_test_threads.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/base/browser_threads.h"
#include "src/base/resource_task.h"

namespace cef_test {

namespace {

// Shared by the waiting thread and the posted task through a shared_ptr, so a task that runs after
// the wait timed out still finds it alive.
struct Marker {
  std::mutex mutex;
  std::condition_variable ran_cv;
  bool ran = false;

  void Signal() {
    std::lock_guard<std::mutex> lock(mutex);
    ran = true;
    ran_cv.notify_all();
  }
  bool HasRun() {
    std::lock_guard<std::mutex> lock(mutex);
    return ran;
  }
};

void SignalMarker(std::shared_ptr<Marker> marker) {
  marker->Signal();
}

}  // namespace

ScopedBrowserThreads::ScopedBrowserThreads() {
  CHECK(cef_internal::StartBrowserThreads()) << "browser threads already run";
}

ScopedBrowserThreads::~ScopedBrowserThreads() {
  cef_internal::StopBrowserThreads();
}

// `done` is tested before the deadline, so even a zero timeout tests it once. The default main
// context is run here, so the caller must be on the UI thread.
bool RunUIUntil(std::function<bool()> done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    // Non-blocking, so that `done` and the deadline are checked between
    // events; a short sleep keeps an idle wait from spinning.
    if (!g_main_context_iteration(nullptr, FALSE))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool FlushThread(CefThreadId thread, std::chrono::milliseconds timeout) {
  auto marker = std::make_shared<Marker>();
  if (!CefPostTask(thread, base::Bind(&SignalMarker, marker)))
    return false;
  // The UI thread's tasks run on the caller's own loop. Blocking on the condition variable would
  // keep the marker from ever running, so the loop is pumped instead.
  if (thread == TID_UI)
    return RunUIUntil([&marker] { return marker->HasRun(); }, timeout);
  std::unique_lock<std::mutex> lock(marker->mutex);
  // The predicate catches a marker that ran before the wait began, whose notification is already
  // gone.
  return marker->ran_cv.wait_for(lock, timeout, [&] { return marker->ran; });
}

bool PostFunction(CefThreadId thread, std::function<void()> task) {
  return cef_internal::PostOnceTask(thread, std::move(task));
}

// False means the post was refused or the wait timed out. After a time-out the task may still run,
// so whatever it captures must outlive this call.
bool RunOnThread(CefThreadId thread,
                 std::function<void()> task,
                 std::chrono::milliseconds timeout) {
  return PostFunction(thread, std::move(task)) && FlushThread(thread, timeout);
}

ScopedRefusedPosts::ScopedRefusedPosts(CefThreadId thread) : thread_(thread) {
  cef_internal::SetPostsRefused(thread_, true);
}

ScopedRefusedPosts::~ScopedRefusedPosts() {
  cef_internal::SetPostsRefused(thread_, false);
}

}  // namespace cef_test
