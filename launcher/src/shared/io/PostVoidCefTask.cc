/*
 * Wraps a callable in a ref-counted CEF task, runs it inline or posts it, and passes its
 * completion or exception to the caller's future.
 */
#include "shared/io/PostVoidCefTask.h"

#include <utility>

CefVoidTaskPromise::CefVoidTaskPromise(std::function<void()> work)
    : taskFunction(std::move(work)) {}

CefVoidTaskPromise::~CefVoidTaskPromise() = default;

void CefVoidTaskPromise::Execute() {
  try {
    taskFunction();
  } catch (const std::bad_function_call& e) {
    taskPromise.set_exception(e);
    return;
  } catch (...) {
    taskPromise.set_exception(boost::current_exception());
    return;
  }
  taskPromise.set_value();
}

boost::future<void> PostVoidCefTask(cef_thread_id_t thread,
                                    std::function<void()>&& work) {
  CefRefPtr<CefVoidTaskPromise> task(new CefVoidTaskPromise(std::move(work)));
  // Taken before posting, since the other thread may run Execute and fulfil the promise at once.
  boost::future<void> future = task->taskPromise.get_future();
  if (CefCurrentlyOn(thread))
    task->Execute();
  else
    CefPostTask(thread, task.get());
  return future;
}
