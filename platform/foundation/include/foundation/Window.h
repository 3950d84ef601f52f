// Operations on a native top-level window, given as the opaque handle the
// browser layer hands out (on this platform a GtkWindow*).

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_WINDOW_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_WINDOW_H_

#include <string>

namespace foundation {

// Main thread. Sets the title bar's text (UTF-8) of `window`. Returns false,
// changing nothing, when `window` is null or no top-level window.
bool setWindowTitle(void* window, const std::string& title);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_WINDOW_H_
