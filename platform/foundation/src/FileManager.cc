/*
 * Path-based file operations on top of POSIX calls, with failure reported through the return
 * value: false, an empty list or an empty string. Writing a file, and moving an item to another
 * file system, build the new item under a hidden sibling name and then rename it, so the target
 * path never shows a partial result. The move and exchange functions choose their next step from
 * the errno of the rename that just failed, so no other call may come between that rename and the
 * check.
 */
#include "foundation/FileManager.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <linux/fs.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace foundation {

bool fileExists(const std::string& path, bool* isDirectory) {
  struct stat info;
  // stat follows links, so a link whose target is gone counts as missing.
  if (path.empty() || stat(path.c_str(), &info) != 0)
    return false;
  // Written on success only; after a false return the caller's variable keeps its old value.
  if (isDirectory)
    *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

bool isSymbolicLink(const std::string& path) {
  struct stat info;
  // lstat looks at the link itself, so a dangling link still gives true.
  return !path.empty() && lstat(path.c_str(), &info) == 0 &&
         S_ISLNK(info.st_mode);
}

bool isWritableFile(const std::string& path) {
  // access checks the real user id, not the effective one, and accepts folders too.
  return !path.empty() && access(path.c_str(), W_OK) == 0;
}

std::vector<std::string> contentsOfDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  // A folder that cannot be opened looks the same to the caller as an empty one.
  if (!dir)
    return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // copyTree recurses into each name returned here; with "." it would never end.
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool createDirectory(const std::string& path, bool intermediates) {
  if (path.empty())
    return false;
  // In this mode a folder that already exists is a failure, unlike below.
  if (!intermediates)
    return mkdir(path.c_str(), 0777) == 0;
  bool isDirectory = false;
  if (fileExists(path, &isDirectory))
    return isDirectory;
  // Create each missing ancestor in turn; one that appears meanwhile is fine.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    // "/a/b" gives "/a", then "/a/b": the search starts at index 1 to skip the root, and npos
    // selects the whole path. Prefixes ending in "/", as from "a//b", are skipped.
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && prefix.back() != '/' &&
        mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      break;
  }
  // EEXIST was accepted above even where a plain file holds the name, so the result is checked
  // once more.
  return fileExists(path, &isDirectory) && isDirectory;
}

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  // A nonzero result stops the nftw walk, so the first failure leaves the remaining entries in
  // place.
  return ::remove(path) == 0 ? 0 : -1;
}

}  // namespace

bool removeItem(const std::string& path) {
  struct stat info;
  if (path.empty() || lstat(path.c_str(), &info) != 0)
    return false;
  // Because of lstat, a link to a folder comes here and only the link is unlinked.
  if (!S_ISDIR(info.st_mode))
    return unlink(path.c_str()) == 0;
  // Depth first, and FTW_PHYS so that a link is removed as a link and never
  // leads the walk into the folder it points at.
  return nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

namespace {

// renameat2 with `flags`; EINVAL or ENOSYS mean the file system (or kernel)
// does not offer them.
int renameWithFlags(const std::string& from,
                    const std::string& to,
                    unsigned flags) {
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from.c_str(),
                                  AT_FDCWD, to.c_str(), flags));
}

// Renames without replacing anything at `to`.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (renameWithFlags(from, to, RENAME_NOREPLACE) == 0)
    return true;
  // Other errors, such as EEXIST or EXDEV, return with errno intact for moveItem.
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // A file system without RENAME_NOREPLACE: check, then rename. The window
  // between the two is accepted there.
  struct stat info;
  if (lstat(to.c_str(), &info) == 0) {
    // The successful lstat set no error, so errno is given the value that RENAME_NOREPLACE would
    // report.
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

bool copyFileContents(const std::string& from,
                      const std::string& to,
                      mode_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0)
    return false;
  // O_EXCL refuses an existing target. The file stays private to its owner until fchmod sets the
  // final mode.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof(buffer));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // write may take only part: if 40000 of 65536 bytes go out, the next round sends the other
    // 25536.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR)
        continue;
      if (put <= 0) {
        ok = false;
        break;
      }
      done += put;
    }
    if (!ok)
      break;
  }
  // fchmod, unlike the mode given to open, is not reduced by the umask.
  ok = ok && fchmod(out, mode) == 0;
  // close comes first in the condition so that it runs even after a failure; it can also report a
  // late write error.
  ok = close(out) == 0 && ok;
  close(in);
  return ok;
}

// Copies the item at `from` (not following a link there) to the new path
// `to`.
bool copyTree(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0)
    return false;
  // Keeps the set-id and sticky bits along with the permissions; owner and times are not carried
  // over.
  const mode_t mode = info.st_mode & 07777;
  if (S_ISLNK(info.st_mode)) {
    // One byte of room beyond the reported size: if readlink fills it all, the link grew meanwhile
    // and the target may be cut short.
    std::string target(static_cast<size_t>(info.st_size) + 1, '\0');
    ssize_t length = readlink(from.c_str(), target.data(), target.size());
    if (length < 0 || static_cast<size_t>(length) >= target.size())
      return false;
    target.resize(static_cast<size_t>(length));
    return symlink(target.c_str(), to.c_str()) == 0;
  }
  if (S_ISREG(info.st_mode))
    return copyFileContents(from, to, mode);
  if (!S_ISDIR(info.st_mode))
    return false;  // Devices, sockets and pipes are not copied.
  // Owner access is needed to fill the folder, so the source's mode, which may be read-only, is
  // applied after the children.
  if (mkdir(to.c_str(), 0700) != 0)
    return false;
  for (const std::string& name : contentsOfDirectory(from)) {
    if (!copyTree(from + "/" + name, to + "/" + name))
      return false;
  }
  return chmod(to.c_str(), mode) == 0;
}

// A name in the folder of `path` that nothing else uses.
std::string hiddenSibling(const std::string& path, const char* purpose) {
  // Staying in the same folder keeps the later rename within one file system. For "/a/b.txt" and
  // "moving", process 123 first gets "/a/.b.txt.moving-123-0".
  const size_t slash = path.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? path : path.substr(slash + 1);
  // The process id separates processes and the atomic counter separates threads and repeated
  // calls.
  static std::atomic<unsigned> counter{0};
  return folder + "." + name + "." + purpose + "-" + std::to_string(getpid()) +
         "-" + std::to_string(counter++);
}

}  // namespace

bool moveItem(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty())
    return false;
  if (renameNoReplace(from, to))
    return true;
  if (errno != EXDEV)
    return false;
  struct stat info;
  // Spares a long copy when the target is already taken; the renameNoReplace below still has the
  // final say.
  if (lstat(to.c_str(), &info) == 0)
    return false;
  // Another file system: a full copy beside the target first, so that the
  // target appears in one rename or not at all.
  const std::string copy = hiddenSibling(to, "moving");
  if (!copyTree(from, copy) || !renameNoReplace(copy, to)) {
    removeItem(copy);
    return false;
  }
  // The item is in place; a source that cannot be removed stays behind.
  removeItem(from);
  return true;
}

// Swaps two existing items in one step. There is no fallback: `unsupported` tells a caller that
// the file system or kernel lacks the operation, as opposed to an ordinary failure.
bool exchangeItems(const std::string& a,
                   const std::string& b,
                   bool* unsupported) {
  if (unsupported)
    *unsupported = false;
  if (a.empty() || b.empty())
    return false;
  if (renameWithFlags(a, b, RENAME_EXCHANGE) == 0)
    return true;
  if (unsupported)
    *unsupported = errno == EINVAL || errno == ENOSYS;
  return false;
}

std::string itemIdentity(const std::string& path) {
  struct stat info;
  if (path.empty() || lstat(path.c_str(), &info) != 0)
    return "";
  // Device and inode, as in "2049:131", stay the same across a rename within one file system. A
  // deleted item's number can be reused.
  return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
         std::to_string(static_cast<unsigned long long>(info.st_ino));
}

bool createFile(const std::string& path, const std::string& contents) {
  if (path.empty())
    return false;
  const std::string part = hiddenSibling(path, "writing");
  int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  bool ok = true;
  for (size_t done = 0; ok && done < contents.size();) {
    ssize_t put = write(fd, contents.data() + done, contents.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    // A write of zero bytes counts as a failure, otherwise the loop could spin forever.
    ok = put > 0;
    if (ok)
      done += static_cast<size_t>(put);
  }
  // The data must reach the disk before the rename, or a crash could leave the name on an
  // incomplete file.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  // rename replaces an existing file, which thus gets the new file's mode, not its former one.
  if (!ok || rename(part.c_str(), path.c_str()) != 0) {
    unlink(part.c_str());
    return false;
  }
  return true;
}

bool setPosixPermissions(const std::string& path, unsigned mode) {
  return !path.empty() && chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

std::string expandTilde(const std::string& path) {
  // Only "~" and "~/..." are expanded; "~name" comes back unchanged.
  if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
    return path;
  const char* home = getenv("HOME");
  std::string folder;
  if (home && *home) {
    folder = home;
  } else if (struct passwd* entry = getpwuid(getuid())) {
    folder = entry->pw_dir ? entry->pw_dir : "";
  }
  if (folder.empty())
    return path;
  return folder + path.substr(1);
}

// Works on the text alone, without resolving links, so ".." after a link may name another place
// than the kernel would reach. "/a/./b/../c" becomes "/a/c", and "a/.." becomes ".".
std::string standardizePath(const std::string& path) {
  if (path.empty())
    return path;
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      // A ".." cancels the part before it. With none left, it is dropped at the root but kept in a
      // relative path, so "../../x" stays whole.
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i)
    result += (i ? "/" : "") + parts[i];
  return result.empty() ? "." : result;
}

}  // namespace foundation
