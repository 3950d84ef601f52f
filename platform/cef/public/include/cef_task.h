// Tasks and the browser-process threads they run on.

#ifndef CEF_INCLUDE_CEF_TASK_H_
#define CEF_INCLUDE_CEF_TASK_H_

#include "include/cef_base.h"
#include "include/internal/cef_types.h"

// A unit of work posted to a thread. Implementations are reference counted;
// the thread holds the task until it has run and releases it there.
class CefTask : public virtual CefBase {
 public:
  virtual void Execute() = 0;
};

// Queues `task` on `threadId` and returns true, from any thread. Tasks of one
// thread run in the order they were posted and never inside this call, even
// when posted from that thread. When the thread does not exist (before
// CefInitialize, after CefShutdown, or one the stand-in does not have, such as
// TID_DB or TID_RENDERER) it returns false and the task is released unrun.
bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task);

// True only on the named thread while it exists.
bool CefCurrentlyOn(CefThreadId threadId);

#endif  // CEF_INCLUDE_CEF_TASK_H_
