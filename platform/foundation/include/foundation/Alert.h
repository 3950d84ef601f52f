// A modal message for the user.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_ALERT_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_ALERT_H_

#include <string>

namespace foundation {

// Shows a warning with a title line, an explanatory text and one button, and
// returns when the user has pressed it. Main thread only.
// Stand-in: with a display it is a modal GTK message dialog; without one (no
// DISPLAY or WAYLAND_DISPLAY, or GTK cannot open it) the title and text are
// written to standard error instead and the call returns at once.
void runWarningAlert(const std::string& messageText,
                     const std::string& informativeText,
                     const std::string& buttonTitle);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_ALERT_H_
