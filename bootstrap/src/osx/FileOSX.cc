// The file-manager half of File: queries, changes, listing and process
// start, carried out through the platform's file manager.

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "File.h"
#include "LogFile.h"
#include "foundation/ApplicationLauncher.h"
#include "foundation/FileManager.h"
#include "foundation/FileNamePattern.h"

bool File::exist() const {
  return foundation::fileExists(path);
}

// A missing path gives false here and in isDirectory(), so "not a file" does not mean "a folder".
bool File::isFile() const {
  bool folder = false;
  return foundation::fileExists(path, &folder) && !folder;
}

bool File::isDirectory() const {
  bool folder = false;
  return foundation::fileExists(path, &folder) && folder;
}

bool File::isLink() const {
  return foundation::isSymbolicLink(path);
}

// A folder is asked about with a trailing slash, "/a/b" as "/a/b/". Other paths stay as they are,
// because a slash after a file's name no longer names that file.
bool File::isWriteable() {
  std::string target = path;
  if (isDirectory() && (target.empty() || target.back() != '/'))
    target += "/";
  return foundation::isWritableFile(target);
}

bool File::mkDir() const {
  return foundation::createDirectory(path, false);
}

// Differs from mkDir() in the flag alone, which asks for missing parent folders as well.
bool File::mkDirs() const {
  return foundation::createDirectory(path, true);
}

bool File::remove() const {
  return foundation::removeItem(path);
}

bool File::move(const std::string& target) {
  return foundation::moveItem(path, target);
}

bool File::exchange(const std::string& other, bool* unsupported) {
  return foundation::exchangeItems(path, other, unsupported);
}

std::string File::getIdentity() const {
  return foundation::itemIdentity(path);
}

bool File::writeWhole(const std::string& contents) {
  return foundation::createFile(path, contents);
}

// Sets the whole mode instead of adding a bit: a 0600 file becomes 0755, so group and others may
// then read and run it.
bool File::setExecutableFlag() {
  return foundation::setPosixPermissions(path, 0755);
}

unsigned File::getPermissions() const {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0)
    return 0;
  return static_cast<unsigned>(info.st_mode) & 07777u;
}

bool File::setPermissions(unsigned mode) {
  return foundation::setPosixPermissions(path, mode);
}

bool File::createSymbolicLink(const std::string& target) {
  return !path.empty() && symlink(target.c_str(), path.c_str()) == 0;
}

// Expands "~" and standardises the path, then lets realpath resolve links and relative parts
// against the working directory. realpath fails for a path that does not exist; the original
// `path` then comes back unchanged, so the result can still be relative.
std::string File::getAbsolutePath() const {
  std::string standard =
      foundation::standardizePath(foundation::expandTilde(path));
  // realpath writes into this buffer without being told its size; it requires room for PATH_MAX
  // bytes.
  char resolved[PATH_MAX];
  if (standard.empty() || !realpath(standard.c_str(), resolved))
    return path;
  return resolved;
}

void File::findFiles(FileSearchType type,
                     const std::string& format,
                     bool recursive,
                     std::vector<File>& out) {
  findFiles(type, format, recursive, out, path);
}

// Searches `folder`, not this object's `path`, and appends to `out` without clearing it, so the
// recursion collects into one vector. A sub-folder comes before its own contents, and the files of
// `folder` come last: with "r/a/x" and "r/y", a search for both kinds gives "r/a", "r/a/x", "r/y".
void File::findFiles(FileSearchType type,
                     const std::string& format,
                     bool recursive,
                     std::vector<File>& out,
                     const std::string& folder) {
  foundation::FileNamePattern pattern(format);
  std::vector<std::string> names = foundation::contentsOfDirectory(folder);
  // Avoids a doubled slash, "/" and "a" giving "/a", and leaves a bare name when the folder is
  // empty, as a leading slash would point to the root.
  auto fullPathOf = [&folder](const std::string& name) {
    if (folder.empty())
      return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
  };
  // Folders are matched on their full path, and every sub-folder is entered
  // when recursive, matched or not.
  for (const std::string& name : names) {
    std::string full = fullPathOf(name);
    bool isFolder = false;
    if (!foundation::fileExists(full, &isFolder) || !isFolder)
      continue;
    if (type != FilesOnly && pattern.matches(full))
      out.push_back(File(full));
    if (recursive) {
      File sub(full);
      sub.findFiles(type, format, recursive, out, full);
    }
  }
  // Placed after the first loop, since that loop also does the descending.
  if (type == DirectoriesOnly)
    return;
  // Files are matched on their bare names.
  for (const std::string& name : names) {
    // The cheap name test comes first, so the file manager is asked just about names that match.
    if (!pattern.matches(name))
      continue;
    std::string full = fullPathOf(name);
    bool isFolder = false;
    if (foundation::fileExists(full, &isFolder) && !isFolder)
      out.push_back(File(full));
  }
}

// The error text goes to the log alone; callers learn no more than success or failure. An empty
// working directory is left out of the log but still passed on.
bool File::launchApplication(std::list<std::string> argumentList,
                             const std::string& workingDirectory,
                             bool wait,
                             LogFile& log) {
  if (!workingDirectory.empty())
    log << "Launch directory " << workingDirectory << std::endl;
  std::vector<std::string> arguments(argumentList.begin(), argumentList.end());
  log << "Launch file: " << path << std::endl;
  std::string error;
  if (!foundation::launchProcess(path, arguments, workingDirectory, wait,
                                 error)) {
    log << "LaunchError" << std::endl;
    log << error << std::endl;
    return false;
  }
  return true;
}
