// The forms of a base URL that callers append a path to: with exactly the
// slash a relative path needs, or with none for a path that brings its own.
// The server settings and the resource providers' URL prefixes take them.
// No state; any thread.

#ifndef LAUNCHER_SRC_SHARED_URLTEXT_H_
#define LAUNCHER_SRC_SHARED_URLTEXT_H_

#include <string>

namespace URLText {

// `url` ending with "/": as it is when it ends so, else with one added.
std::string WithTrailingSlash(std::string url);

// `url` without any "/" at its end.
std::string WithoutTrailingSlashes(std::string url);

}  // namespace URLText

#endif  // LAUNCHER_SRC_SHARED_URLTEXT_H_
