// Tasks made from bound callbacks.

#ifndef CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_
#define CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_

#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"

// A task that runs `closure` once. The closure (and so its bound values) is
// released with the task.
CefRefPtr<CefTask> CefCreateClosureTask(const base::Closure& closure);

// CefPostTask with a closure; same rules and result.
bool CefPostTask(CefThreadId threadId, const base::Closure& closure);

#endif  // CEF_INCLUDE_WRAPPER_CEF_CLOSURE_TASK_H_
