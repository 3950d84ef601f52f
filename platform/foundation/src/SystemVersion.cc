/*
 * Turns the kernel's release string into three version numbers.
 */
#include "foundation/SystemVersion.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdint>

namespace foundation {

// Parsing stops at the first thing that does not fit, and the remaining numbers stay 0:
// "5.15.0-91" gives 5, 15, 0 and "6.1-rc2" gives 6, 1, 0.
SystemVersion parseSystemVersion(const std::string& release) {
  int32_t numbers[3] = {0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    // Each number after the first must follow a "." directly.
    if (i > 0) {
      if (pos + 1 >= release.size() || release[pos] != '.' ||
          !std::isdigit(static_cast<unsigned char>(release[pos + 1])))
        break;
      ++pos;
    }
    if (pos >= release.size() ||
        !std::isdigit(static_cast<unsigned char>(release[pos])))
      break;
    int64_t value = 0;
    while (pos < release.size() &&
           std::isdigit(static_cast<unsigned char>(release[pos]))) {
      // Growth stops once past INT32_MAX, so the 64-bit value cannot overflow. The remaining
      // digits are still consumed, and the number is capped below.
      if (value <= INT32_MAX)
        value = value * 10 + (release[pos] - '0');
      ++pos;
    }
    numbers[i] = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
  }
  SystemVersion version;
  version.majorVersion = numbers[0];
  version.minorVersion = numbers[1];
  version.patchVersion = numbers[2];
  return version;
}

SystemVersion currentSystemVersion() {
  utsname name;
  if (uname(&name) != 0)
    return SystemVersion();
  return parseSystemVersion(name.release);
}

}  // namespace foundation
