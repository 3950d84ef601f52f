// Helpers shared by the resource tests: running code on the IO thread,
// waiting for answers, and callbacks that record how they were answered.

#ifndef CEF_TESTS_RESOURCE_TEST_UTIL_H_
#define CEF_TESTS_RESOURCE_TEST_UTIL_H_

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "include/cef_callback.h"
#include "include/cef_request_handler.h"
#include "include/cef_stream.h"
#include "include/test/cef_test_event_log.h"
#include "include/test/cef_test_threads.h"
#include "src/base/resource_task.h"

namespace resource_test {

// Runs `f` on the IO thread and waits until it has run.
inline void RunOnIO(std::function<void()> f) {
  ASSERT_TRUE(cef_internal::PostOnceTask(TID_IO, std::move(f)));
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
}

// Waits (on the UI thread) until `done` holds; false after five seconds.
inline bool WaitFor(std::function<bool()> done) {
  return cef_test::RunUIUntil(std::move(done), std::chrono::seconds(5));
}

using EventLog = cef_test::EventLog;

// Records the answer to an OnBeforeResourceLoad.
class RecordingRequestCallback : public CefRequestCallback {
 public:
  void Continue(bool allow) override {
    allowed = allow;
    on_io = CefCurrentlyOn(TID_IO);
    ++answers;
  }
  void Cancel() override { Continue(false); }

  std::atomic<int> answers{0};
  std::atomic<bool> allowed{false};
  std::atomic<bool> on_io{false};

 private:
  IMPLEMENT_REFCOUNTING(RecordingRequestCallback);
};

// A reader over bytes in memory whose MayBlock() answer is chosen, so that
// both the synchronous and the FILE-thread reads can be shown.
class MemoryReader : public CefStreamReader {
 public:
  MemoryReader(std::string data, bool may_block)
      : data_(std::move(data)), may_block_(may_block) {}

  size_t Read(void* ptr, size_t size, size_t n) override {
    size_t items = std::min(n, (data_.size() - pos_) / size);
    std::copy(data_.begin() + pos_, data_.begin() + pos_ + items * size,
              static_cast<char*>(ptr));
    pos_ += items * size;
    if (may_block_)
      read_on_file = read_on_file && CefCurrentlyOn(TID_FILE);
    return items;
  }
  int Seek(int64, int) override { return -1; }
  int64 Tell() override { return static_cast<int64>(pos_); }
  int Eof() override { return pos_ >= data_.size(); }
  bool MayBlock() override { return may_block_; }

  // For a reader that may block: every read happened on the FILE thread.
  std::atomic<bool> read_on_file{true};

 private:
  const std::string data_;
  const bool may_block_;
  size_t pos_ = 0;

  IMPLEMENT_REFCOUNTING(MemoryReader);
};

}  // namespace resource_test

#endif  // CEF_TESTS_RESOURCE_TEST_UTIL_H_
