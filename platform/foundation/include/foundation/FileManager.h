// File-system operations with the semantics the applications rely on: a move
// never replaces what lies at its target, a removal never follows a symbolic
// link out of the tree it removes, an exchange swaps two items in one step.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEMANAGER_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEMANAGER_H_

#include <string>
#include <vector>

namespace foundation {

// Whether `path` exists, following symbolic links; `isDirectory` (when given)
// tells whether it is a folder.
bool fileExists(const std::string& path, bool* isDirectory = nullptr);

// Whether `path` itself is a symbolic link (whatever it points at).
bool isSymbolicLink(const std::string& path);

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

// Moves `from` to `to`. Fails, changing nothing, when anything exists at `to`.
// Within one file system this is a rename; across file systems the item is
// copied to a hidden name beside `to` (its file system), renamed into place
// and then removed at `from`, so `to` never holds a partial copy. Files,
// folders and symbolic links are copied with their permission bits. The
// hidden names here and in createFile() are "." + the name of `to` + "." +
// a purpose and a number; a crash may leave one behind.
bool moveItem(const std::string& from, const std::string& to);

// Swaps the items at `a` and `b` (files or folders, of either kind) in one
// step: at no moment is either path empty, and an executable that is running
// may be swapped out. Both must exist on one file system. False when it could
// not be done; `unsupported` (when given) then tells whether the file system
// cannot exchange at all, as opposed to this pair failing.
bool exchangeItems(const std::string& a,
                   const std::string& b,
                   bool* unsupported = nullptr);

// Identifies the item at `path` itself (a symbolic link is not followed) for
// as long as it exists, across renames: equal texts name one item. Empty when
// nothing is there.
std::string itemIdentity(const std::string& path);

// Writes `contents` as the file `path`, replacing what is there, so that after
// a crash at any moment the file holds either its old or its new contents in
// full: the bytes go to a hidden name beside it, reach the disk, and are then
// renamed into place.
bool createFile(const std::string& path, const std::string& contents);

// Sets the permission bits of `path` (chmod).
bool setPosixPermissions(const std::string& path, unsigned mode);

// "~" or "~/..." at the front becomes the user's home folder.
std::string expandTilde(const std::string& path);

// Removes "." components, resolves ".." against the preceding component and
// collapses doubled "/"; a relative path stays relative.
std::string standardizePath(const std::string& path);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEMANAGER_H_
