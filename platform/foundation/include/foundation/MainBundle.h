// The application bundle the running executable belongs to.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_MAINBUNDLE_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_MAINBUNDLE_H_

#include <string>

namespace foundation {

// The bundle path derived from an executable's resolved path: for
// ".../Name.app/Contents/MacOS/program" it is ".../Name.app"; for an
// executable outside that layout it is the executable's own folder.
std::string bundlePathForExecutable(const std::string& executable);

// bundlePathForExecutable() of the running executable (resolved through
// /proc/self/exe); the empty string when that cannot be read.
std::string mainBundlePath();

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_MAINBUNDLE_H_
