#include "src/browser/gtk_util.h"

#include <utility>

#include "include/base/cef_bind.h"
#include "include/wrapper/cef_closure_task.h"

namespace cef_internal {

bool RunLaterOnMainLoop(std::function<void()> work) {
  return CefPostTask(TID_UI, base::Bind(std::move(work)));
}

}  // namespace cef_internal
