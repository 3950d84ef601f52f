/*
 * Normalises the path text once, when a File is built, so that later operations can use the stored
 * string as it is. Each File pairs that string with one stream. The stream operations turn a
 * folder away first, and the stream is closed on destruction and before hashing.
 */
#include "File.h"

#include "shared/io/SHA1.h"

const std::string FindFilesPatterns::mFilesSuffixedWith_tmp =
    "self ENDSWITH '_tmp'";
const std::string FindFilesPatterns::mFilesContainingTmp = "self LIKE '*tmp*'";
const std::string FindFilesPatterns::mAllFiles = "self LIKE '*'";

std::string sanitizeFilePath(const std::string& path, bool trimLeading) {
  std::string result = path;
  for (char& c : result) {
    if (c == '\\')
      c = '/';
  }
  // Runs after the backslash pass, so "a\b\" becomes "a/b/" and then "a/b". The root "/" ends up
  // empty.
  while (!result.empty() && result.back() == '/')
    result.pop_back();
  if (trimLeading) {
    size_t first = result.find_first_not_of('/');
    result.erase(0, first == std::string::npos ? result.size() : first);
  }
  return result;
}

std::string createPathFromFileAndPath(const File& base,
                                      const std::string& relative) {
  std::string joined = base.getPath();
  // An empty base still gets the separator, which turns a relative part into an absolute path: ""
  // and "tmp" give "/tmp".
  if (!relative.empty())
    joined += "/" + relative;
  return sanitizeFilePath(joined, false);
}

File::File(const std::string& path) : path(sanitizeFilePath(path, false)) {}

File::File(const File& base, const std::string& relative)
    : path(createPathFromFileAndPath(base, sanitizeFilePath(relative, false))) {
}

File::File(const File& other) : path(other.path) {}

File& File::operator=(const File& other) {
  path = other.path;
  return *this;
}

File::~File() {
  close();
}

bool File::openFile(unsigned mode) {
  if (isDirectory())
    return false;
  fileStream.open(path, static_cast<std::ios_base::openmode>(mode));
  return true;
}

void File::flush() {
  if (isDirectory())
    return;
  fileStream.flush();
}

void File::write(const char* data, size_t length) {
  if (isDirectory())
    return;
  fileStream.write(data, static_cast<std::streamsize>(length));
}

void File::close() {
  if (fileStream.is_open())
    fileStream.close();
}

std::string File::getSHA1() {
  // Closing writes out buffered data, so the hash covers it; the stream stays closed afterwards.
  close();
  if (!isFile())
    return "";
  return SHA1::from_file(path);
}

std::string File::createDirectoryAndGetFullPath() {
  if (exist() || mkDirs())
    return getAbsolutePath();
  return path;
}
