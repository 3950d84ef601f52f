/*
 * Works out the running program's bundle folder from the path of its executable.
 */
#include "foundation/MainBundle.h"

#include <limits.h>
#include <stdlib.h>

namespace foundation {

namespace {

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

std::string bundlePathForExecutable(const std::string& executable) {
  std::string folder = parentOf(executable);
  if (endsWith(folder, "/Contents/MacOS")) {
    // "/opt/X.app/Contents/MacOS/x" gives "/opt/X.app". Without both the inner folders and the
    // ".app" ending, the executable's own folder is the answer.
    std::string bundle = parentOf(parentOf(folder));
    if (endsWith(bundle, ".app"))
      return bundle;
  }
  return folder;
}

std::string mainBundlePath() {
  char resolved[PATH_MAX];
  // Resolves the link to the real executable; an empty string means that this failed.
  if (!realpath("/proc/self/exe", resolved))
    return "";
  return bundlePathForExecutable(resolved);
}

}  // namespace foundation
