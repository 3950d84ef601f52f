// Diagnostic lines for the developer's console (standard error), not for any
// log file of the application.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_CONSOLELOG_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_CONSOLELOG_H_

namespace foundation {

// Writes one line made from a printf-style format to standard error, with the
// program's name in front and a newline at the end.
void consoleLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_CONSOLELOG_H_
