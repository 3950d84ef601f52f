// The version of the running operating system as three numbers.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_SYSTEMVERSION_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_SYSTEMVERSION_H_

#include <cstdint>
#include <string>

namespace foundation {

struct SystemVersion {
  int32_t majorVersion = 0;
  int32_t minorVersion = 0;
  int32_t patchVersion = 0;
};

// Stand-in: the running kernel's version, read from uname's release. Never
// fails: what cannot be read is 0.
SystemVersion currentSystemVersion();

// The leading dotted numbers of a release text, e.g. "6.1.0-18-amd64" gives
// 6, 1, 0 and "5.10" gives 5, 10, 0. A number that is absent is 0; one too
// large for 32 bits is INT32_MAX.
SystemVersion parseSystemVersion(const std::string& release);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_SYSTEMVERSION_H_
