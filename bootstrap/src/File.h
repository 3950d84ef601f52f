// A path in the bootstrap's normal form together with a file stream that is
// opened only on request. Every file-system access of the bootstrap goes
// through this class; no operation throws: queries answer false, changes
// return false and the path functions fall back to the path unchanged.

#ifndef BOOTSTRAP_SRC_FILE_H_
#define BOOTSTRAP_SRC_FILE_H_

#include <fstream>
#include <list>
#include <string>
#include <vector>

class LogFile;

// Backslashes become "/", trailing "/" are removed (and leading ones too when
// `trimLeading`); nothing else changes.
std::string sanitizeFilePath(const std::string& path, bool trimLeading);

class File;

// The base's path, then "/" and `relative` when that is non-empty, normalised.
std::string createPathFromFileAndPath(const File& base,
                                      const std::string& relative);

// Predicate formats for File::findFiles.
struct FindFilesPatterns {
  static const std::string mFilesSuffixedWith_tmp;
  static const std::string mFilesContainingTmp;
  static const std::string mAllFiles;
};

class File {
 public:
  enum FileSearchType { DirectoriesOnly = 1, FilesOnly = 2 };

  explicit File(const std::string& path);
  File(const File& base, const std::string& relative);
  // Copies share the path only; each has a closed stream of its own.
  File(const File& other);
  File& operator=(const File& other);
  ~File();

  const std::string& getPath() const { return path; }
  std::string getNativePath() const { return path; }
  std::fstream& stream() { return fileStream; }
  bool isFileOpen() const { return fileStream.is_open(); }

  // Opens the stream with the std::ios_base mode `mode`. False, opening
  // nothing, when the path is a folder; true otherwise, even when the opening
  // failed (the stream is then in its failed state).
  bool openFile(unsigned mode);
  void flush();
  void write(const char* data, size_t length);
  void close();

  template <typename T>
  std::ostream& operator<<(const T& value) {
    fileStream << value;
    return fileStream;
  }

  bool exist() const;
  bool isFile() const;
  bool isDirectory() const;
  // The path itself is a symbolic link.
  bool isLink() const;
  bool isWriteable();

  bool mkDir() const;
  bool mkDirs() const;
  bool remove() const;
  // Never replaces an existing item at `target`; this File keeps its path.
  // Across file systems the item is copied next to `target` first and
  // renamed into place, so `target` never holds a partial copy.
  bool move(const std::string& target);
  // Swaps the items at this path and at `other` in one step: neither path is
  // empty at any moment. Both must exist on one file system; `unsupported`
  // (when given) tells whether the file system cannot swap at all.
  bool exchange(const std::string& other, bool* unsupported = nullptr);
  // Names the item at this path itself (not what a link points at) for as
  // long as it exists, across renames; "" when nothing is there.
  std::string getIdentity() const;
  // Makes `contents` the whole file, so that after a crash it holds either
  // the old or the new contents.
  bool writeWhole(const std::string& contents);
  // Permission bits 0755.
  bool setExecutableFlag();
  // The permission bits (07777) of the item at this path, following a
  // symbolic link; 0 when nothing is there.
  unsigned getPermissions() const;
  // Sets the permission bits to `mode`, following a symbolic link.
  bool setPermissions(unsigned mode);
  // Makes this path a symbolic link to `target`, which is stored as given
  // (a relative target is read from the link's own folder). Fails when
  // anything lies at this path.
  bool createSymbolicLink(const std::string& target);

  std::string getAbsolutePath() const;
  std::string createDirectoryAndGetFullPath();

  void findFiles(FileSearchType type,
                 const std::string& format,
                 bool recursive,
                 std::vector<File>& out);
  void findFiles(FileSearchType type,
                 const std::string& format,
                 bool recursive,
                 std::vector<File>& out,
                 const std::string& folder);

  // 40 lower-case hexadecimal digits, or empty when the path is not an
  // existing regular file.
  std::string getSHA1();

  bool launchApplication(std::list<std::string> argumentList,
                         const std::string& workingDirectory,
                         bool wait,
                         LogFile& log);

 private:
  std::string path;
  std::fstream fileStream;
};

#endif  // BOOTSTRAP_SRC_FILE_H_
