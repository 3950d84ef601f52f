// The arguments this process was started with, as the kernel keeps them:
// for the stand-ins' command lines (CefCommandLine's global line, the
// platform's process information), whose callers are handed no argv.

#ifndef PLATFORM_SUPPORT_INCLUDE_PLATFORM_SUPPORT_PROCESS_ARGUMENTS_H_
#define PLATFORM_SUPPORT_INCLUDE_PLATFORM_SUPPORT_PROCESS_ARGUMENTS_H_

#include <string>
#include <vector>

namespace platform_support {

// The program as started, then each argument, in order, read from
// /proc/self/cmdline; empty arguments are kept. Empty when the file cannot be
// read. Any thread.
std::vector<std::string> ProcessArguments();

}  // namespace platform_support

#endif  // PLATFORM_SUPPORT_INCLUDE_PLATFORM_SUPPORT_PROCESS_ARGUMENTS_H_
