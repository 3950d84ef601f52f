// Work run on a named CEF thread, with its completion reported through a
// future: downloads and analytics posts start their URL requests on the IO
// thread with it. Callable from any thread.

#ifndef LAUNCHER_SRC_SHARED_IO_POSTVOIDCEFTASK_H_
#define LAUNCHER_SRC_SHARED_IO_POSTVOIDCEFTASK_H_

#include <functional>

#include <boost/thread/future.hpp>

#include "include/cef_task.h"

// A task that runs `taskFunction` on a CEF thread and then fulfils
// `taskPromise`. A task that is never run breaks its promise; one whose work
// throws passes the exception on through the promise.
class CefVoidTaskPromise : public CefTask {
 public:
  explicit CefVoidTaskPromise(std::function<void()> work);
  ~CefVoidTaskPromise() override;

  void Execute() override;

  std::function<void()> taskFunction;
  boost::promise<void> taskPromise;

  IMPLEMENT_REFCOUNTING(CefVoidTaskPromise);
};

// Runs `work` on `thread`: at once when the caller is on it, else posted
// there. The future is ready when the work has returned, and reports
// boost's broken_promise when the post failed and the work never ran.
boost::future<void> PostVoidCefTask(cef_thread_id_t thread,
                                    std::function<void()>&& work);

#endif  // LAUNCHER_SRC_SHARED_IO_POSTVOIDCEFTASK_H_
