/*
 * Wraps a closure in a ref-counted CefTask and posts it to the UI thread, where Execute runs it;
 * CefPostTask's result tells whether it was accepted.
 */
#include "src/gtk_util.h"

#include <utility>

#include "include/cef_task.h"

namespace cef_internal {

namespace {

class FunctionTask : public CefTask {
 public:
  explicit FunctionTask(std::function<void()> work) : work_(std::move(work)) {}
  void Execute() override { work_(); }

 private:
  std::function<void()> work_;

  IMPLEMENT_REFCOUNTING(FunctionTask);
};

}  // namespace

bool RunLaterOnMainLoop(std::function<void()> work) {
  return CefPostTask(TID_UI, new FunctionTask(std::move(work)));
}

}  // namespace cef_internal
