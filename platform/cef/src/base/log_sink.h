// Where the stand-in's log lines go: stderr until a log file is set (by
// CefInitialize from CefSettings), and to the test observer when one is
// installed.

#ifndef CEF_SRC_BASE_LOG_SINK_H_
#define CEF_SRC_BASE_LOG_SINK_H_

#include <string>

namespace cef_internal {

// Appends to `path` from now on; an empty path returns to stderr. Lines
// below `min_severity` are dropped.
void SetLogFile(const std::string& path);
void SetMinLogLevel(int min_severity);

// Writes one finished line (without its newline).
void WriteLogLine(int severity, const std::string& line);

}  // namespace cef_internal

#endif  // CEF_SRC_BASE_LOG_SINK_H_
