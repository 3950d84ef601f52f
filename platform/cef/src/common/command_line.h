// The process-wide command line behind CefCommandLine::GetGlobalCommandLine.

#ifndef CEF_SRC_COMMON_COMMAND_LINE_H_
#define CEF_SRC_COMMON_COMMAND_LINE_H_

namespace cef_internal {

// Called by CefInitialize and CefExecuteProcess with the process's main
// arguments; replaces what GetGlobalCommandLine reports from now on.
void InitGlobalCommandLine(int argc, const char* const* argv);

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_COMMAND_LINE_H_
