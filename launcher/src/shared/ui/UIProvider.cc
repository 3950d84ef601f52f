#include "shared/ui/UIProvider.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace {

// True when `path` has every component of `root` and at least one more.
// Both are absolute and free of "." and "..".
bool IsStrictlyBelow(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (p == path.end() || *p != *r)
      return false;
  }
  return p != path.end();
}

}  // namespace

// static
boost::optional<LaunchError> UIProvider::CopyEntryBelow(
    const EntryCopier& copy,
    const std::string& name,
    const fs::path& destination,
    const std::vector<fs::path>& allowedRoots) {
  boost::optional<fs::path> resolved =
      ResolveDestinationBelow(destination, allowedRoots);
  if (!resolved) {
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
        .WithFile(destination)
        .WithDisplayName(name)
        .WithDetails(
            "The destination is outside the working and lock directories.");
  }
  // The resolved path, so that what was checked is what gets written.
  return copy(name, *resolved);
}

// static
boost::optional<fs::path> UIProvider::ResolveDestinationBelow(
    const fs::path& destination,
    const std::vector<fs::path>& roots) {
  boost::system::error_code error;
  if (destination.empty())
    return boost::none;
  // Relative to the process's folder, as the write itself would be; the
  // forms with an error code, so that nothing here throws.
  const fs::path base = fs::current_path(error);
  if (error)
    return boost::none;
  const fs::path absolute = fs::absolute(destination, base);
  const fs::path name = absolute.filename();
  if (name.empty() || name == "." || name == "..")
    return boost::none;

  // The existing part of the folder with its links resolved, the missing
  // rest (where the write fails on its own) taken lexically.
  const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
  if (error)
    return boost::none;
  fs::path target = folder / name;
  const fs::file_status link = fs::symlink_status(target, error);
  if (!error && fs::is_symlink(link)) {
    target = fs::canonical(target, error);
    if (error)
      return boost::none;  // a link to nothing
  }

  for (const fs::path& root : roots) {
    const fs::path canonicalRoot = fs::canonical(root, error);
    if (!error && IsStrictlyBelow(target, canonicalRoot))
      return target;
  }
  return boost::none;
}
