/*
 * Reports facts about the running process: its arguments, the kernel's uname strings and its own
 * executable's path.
 */
#include "foundation/ProcessInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <vector>

#include "platform_support/process_arguments.h"

namespace foundation {

std::vector<std::string> processArguments() {
  return platform_support::ProcessArguments();
}

std::string operatingSystemVersionString() {
  struct utsname name;
  if (uname(&name) != 0)
    return "Version unknown";
  return std::string("Version ") + name.release + " (" + name.sysname + " " +
         name.version + ")";
}

// readlink adds no terminating null, so its returned length bounds the copy; a 9-byte path needs a
// bufferSize of 10, and on false path is untouched.
bool executablePath(std::string& path, size_t bufferSize) {
  std::vector<char> buffer(bufferSize);
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // A result that fills the whole buffer may have been cut short.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
    return false;
  path.assign(buffer.data(), static_cast<size_t>(length));
  return true;
}

}  // namespace foundation
