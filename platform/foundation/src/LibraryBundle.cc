/*
 * Finds the folder of the loaded library that contains a given address, and looks up files in its
 * "Resources" subfolder.
 */
#include "foundation/LibraryBundle.h"

#include <dlfcn.h>

#include <boost/filesystem/operations.hpp>

namespace foundation {

namespace fs = boost::filesystem;

boost::optional<LibraryBundle> LibraryBundle::bundleContaining(
    const void* address) {
  Dl_info info;
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname ||
      !*info.dli_fname)
    return boost::none;
  // dli_fname is the name the file was loaded under, which may be relative
  // or pass through "..": the bundle is made canonical below.
  return LibraryBundle(fs::path(info.dli_fname).parent_path());
}

LibraryBundle::LibraryBundle(const fs::path& bundle_path) {
  boost::system::error_code error;
  fs::path absolute = fs::absolute(bundle_path);
  // canonical fails when the path does not exist; the absolute form is kept then, with links and
  // ".." unresolved.
  bundle_path_ = fs::canonical(absolute, error);
  if (error)
    bundle_path_ = absolute;
}

fs::path LibraryBundle::resourcePath() const {
  return bundle_path_ / "Resources";
}

std::string LibraryBundle::pathForResource(const std::string& name,
                                           const std::string& type) const {
  // The name must be a single path component, so a slash or a dot name finds nothing.
  if (name.empty() || name.find('/') != std::string::npos || name == "." ||
      name == "..")
    return std::string();
  std::string file_name = name;
  // The type may come with or without its dot: "txt" and ".txt" both turn "a" into "a.txt".
  if (!type.empty())
    file_name += type[0] == '.' ? type : "." + type;
  fs::path candidate = resourcePath() / file_name;
  boost::system::error_code error;
  if (!fs::exists(candidate, error))
    return std::string();
  return candidate.string();
}

}  // namespace foundation
