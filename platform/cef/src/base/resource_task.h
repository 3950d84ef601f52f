// Posting a move-only callable as a one-shot task: the stand-in's hand-offs
// between threads (resource requests and their states move from thread to
// thread and are owned by exactly one task at a time; URL requests deliver
// to the thread that made them).

#ifndef CEF_SRC_BASE_RESOURCE_TASK_H_
#define CEF_SRC_BASE_RESOURCE_TASK_H_

#include <utility>

#include "include/cef_task.h"

namespace cef_internal {

// Runs `f` once. What `f` holds is released with the task: on the thread
// that ran it, or on the posting thread when the post failed.
template <typename F>
class OnceTask : public CefTask {
 public:
  explicit OnceTask(F f) : f_(std::move(f)) {}

  void Execute() override { f_(); }

 private:
  F f_;

  IMPLEMENT_REFCOUNTING(OnceTask);
};

// CefPostTask for a callable; false (and `f` released unrun) when the
// thread does not exist.
template <typename F>
bool PostOnceTask(CefThreadId thread, F f) {
  return CefPostTask(thread, new OnceTask<F>(std::move(f)));
}

}  // namespace cef_internal

#endif  // CEF_SRC_BASE_RESOURCE_TASK_H_
