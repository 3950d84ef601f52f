// File-system operations with the semantics the applications rely on: a move
// never replaces what lies at its target, a removal never follows a symbolic
// link out of the tree it removes.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEMANAGER_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEMANAGER_H_

#include <string>
#include <vector>

namespace foundation {

// Whether `path` exists, following symbolic links; `isDirectory` (when given)
// tells whether it is a folder.
bool fileExists(const std::string& path, bool* isDirectory = nullptr);

// Whether the current user may write `path` (access(2) with W_OK).
bool isWritableFile(const std::string& path);

// The names of the direct entries of the folder, "." and ".." excluded, in the
// order the directory returns them; empty when it cannot be read.
std::vector<std::string> contentsOfDirectory(const std::string& path);

// Creates the folder; with `intermediates` also every missing parent, and an
// existing folder counts as success.
bool createDirectory(const std::string& path, bool intermediates);

// Removes a file, a symbolic link (not its target) or a folder with all it
// contains; links inside the tree are removed, never followed.
bool removeItem(const std::string& path);

// Renames `from` to `to`. Fails, changing nothing, when anything exists at
// `to` or when the two lie on different file systems.
bool moveItem(const std::string& from, const std::string& to);

// Sets the permission bits of `path` (chmod).
bool setPosixPermissions(const std::string& path, unsigned mode);

// "~" or "~/..." at the front becomes the user's home folder.
std::string expandTilde(const std::string& path);

// Removes "." components, resolves ".." against the preceding component and
// collapses doubled "/"; a relative path stays relative.
std::string standardizePath(const std::string& path);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEMANAGER_H_
