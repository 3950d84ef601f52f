// CefPostTask, CefCurrentlyOn and the closure tasks of the wrapper.

#include "include/cef_task.h"

#include <utility>

#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/base/browser_threads.h"

namespace {

// Lets a closure travel through the same queues as any other CefTask. The task holds its own
// base::Closure, which is released with the task.
class ClosureTask : public CefTask {
 public:
  explicit ClosureTask(const base::Closure& closure) : closure_(closure) {}

  void Execute() override { closure_.Run(); }

 private:
  base::Closure closure_;

  IMPLEMENT_REFCOUNTING(ClosureTask);
};

}  // namespace

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  return cef_internal::PostBrowserTask(threadId, std::move(task));
}

bool CefCurrentlyOn(CefThreadId threadId) {
  return cef_internal::CurrentlyOnBrowserThread(threadId);
}

CefRefPtr<CefTask> CefCreateClosureTask(const base::Closure& closure) {
  return new ClosureTask(closure);
}

bool CefPostTask(CefThreadId threadId, const base::Closure& closure) {
  // Rejected here, where the caller can still be told; otherwise the null closure would be noticed
  // only when Execute runs it on the target thread.
  if (closure.is_null()) {
    LOG(ERROR) << "CefPostTask: null closure";
    return false;
  }
  return CefPostTask(threadId, CefCreateClosureTask(closure));
}
