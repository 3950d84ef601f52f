/*
 * Reads the process's arguments and executable path from /proc and the system's version from
 * uname.
 */
#include "foundation/ProcessInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace foundation {

std::vector<std::string> processArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)),
                  std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  // Each argument ends in a NUL. Empty arguments are kept, while the final NUL adds none:
  // "a\0\0b\0" gives "a", "" and "b".
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos)
      end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::string operatingSystemVersionString() {
  struct utsname name;
  if (uname(&name) != 0)
    return "Version unknown";
  return std::string("Version ") + name.release + " (" + name.sysname + " " +
         name.version + ")";
}

// bufferSize must exceed the path's length by at least one: a path of 10 bytes needs 11. On
// failure `path` is left untouched.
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
