/*
 * Reads the kernel's whole record into one string, then cuts it at each NUL.
 */
#include "platform_support/process_arguments.h"

#include <fstream>
#include <iterator>

namespace platform_support {

std::vector<std::string> ProcessArguments() {
  // One NUL after each argument, the last included.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)),
                  std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    // Text without a final NUL still counts; start then passes the size and the loop ends.
    if (end == std::string::npos)
      end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

}  // namespace platform_support
