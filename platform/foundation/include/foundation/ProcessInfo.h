// Facts about the running process: its arguments, the operating system's
// version text and the path of its executable. The stand-in for the process
// information object of the desktop platform.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PROCESSINFO_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PROCESSINFO_H_

#include <string>
#include <vector>

namespace foundation {

// The process's arguments as the kernel received them (/proc/self/cmdline),
// element 0 being the program as it was started. Empty when they cannot be
// read.
std::vector<std::string> processArguments();

// A human-readable version of the operating system. Never empty.
// Stand-in: made from the kernel's release and version, for example
// "Version 6.1.0 (Linux 6.1.0-18-amd64 #1 SMP ...)".
std::string operatingSystemVersionString();

// The path the loader reports for the running executable (/proc/self/exe),
// as the link reads, without further resolution. Returns false and leaves
// `path` alone when it cannot be read or does not fit in `bufferSize` bytes.
bool executablePath(std::string& path, size_t bufferSize);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PROCESSINFO_H_
