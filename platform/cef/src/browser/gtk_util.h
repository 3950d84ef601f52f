// Small helpers for code that runs on the GTK main loop.

#ifndef CEF_SRC_BROWSER_GTK_UTIL_H_
#define CEF_SRC_BROWSER_GTK_UTIL_H_

#include <functional>

namespace cef_internal {

// Posts `work` as a UI task: it runs later on the UI loop, never inline.
// Returns false (and drops `work`) when the UI thread is gone.
bool RunLaterOnMainLoop(std::function<void()> work);

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_GTK_UTIL_H_
