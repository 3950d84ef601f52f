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

namespace foundation {

bool fileExists(const std::string& path, bool* isDirectory) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0)
    return false;
  if (isDirectory)
    *isDirectory = S_ISDIR(info.st_mode);
  return true;
}

bool isWritableFile(const std::string& path) {
  return !path.empty() && access(path.c_str(), W_OK) == 0;
}

std::vector<std::string> contentsOfDirectory(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir)
    return names;
  while (struct dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(dir);
  return names;
}

bool createDirectory(const std::string& path, bool intermediates) {
  if (path.empty())
    return false;
  if (!intermediates)
    return mkdir(path.c_str(), 0777) == 0;
  bool isDirectory = false;
  if (fileExists(path, &isDirectory))
    return isDirectory;
  // Create each missing ancestor in turn; one that appears meanwhile is fine.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && prefix.back() != '/' &&
        mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
      return false;
    if (slash == std::string::npos)
      break;
  }
  return fileExists(path, &isDirectory) && isDirectory;
}

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  return ::remove(path) == 0 ? 0 : -1;
}

}  // namespace

bool removeItem(const std::string& path) {
  struct stat info;
  if (path.empty() || lstat(path.c_str(), &info) != 0)
    return false;
  if (!S_ISDIR(info.st_mode))
    return unlink(path.c_str()) == 0;
  // Depth first, and FTW_PHYS so that a link is removed as a link and never
  // leads the walk into the folder it points at.
  return nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool moveItem(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty())
    return false;
  if (syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(),
              RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  // A file system without RENAME_NOREPLACE: check, then rename. The window
  // between the two is accepted there.
  struct stat info;
  if (lstat(to.c_str(), &info) == 0)
    return false;
  return rename(from.c_str(), to.c_str()) == 0;
}

bool setPosixPermissions(const std::string& path, unsigned mode) {
  return !path.empty() && chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

std::string expandTilde(const std::string& path) {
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
