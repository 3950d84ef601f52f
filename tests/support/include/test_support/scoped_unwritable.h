// A file or folder that no test code can change while a test needs a failing
// file operation: nothing can be created in, renamed over or removed from it.

#ifndef TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_UNWRITABLE_H_
#define TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_UNWRITABLE_H_

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace tessaline_test {

// For root, whom no mode stops, `path` becomes immutable (a removed file, a
// new file in a folder and a rename over it all fail with EPERM). For anyone
// else the folder (`path` itself, or the folder a file lies in) loses its
// write permission. Undone when the object goes. made() is false when
// neither could be done here (the test should then skip).
class ScopedUnwritable {
 public:
  explicit ScopedUnwritable(const std::string& path) {
    if (geteuid() != 0) {
      struct stat info;
      if (stat(path.c_str(), &info) != 0)
        return;
      folder_ = S_ISDIR(info.st_mode) ? path : Parent(path);
      if (stat(folder_.c_str(), &info) != 0)
        return;
      mode_ = info.st_mode & 07777;
      made_ = chmod(folder_.c_str(), S_IRUSR | S_IXUSR) == 0;
      return;
    }
    immutable_ = path;
    made_ = SetImmutable(true);
  }
  ~ScopedUnwritable() {
    if (!made_)
      return;
    if (immutable_.empty())
      chmod(folder_.c_str(), mode_);
    else
      SetImmutable(false);
  }
  bool made() const { return made_; }

  ScopedUnwritable(const ScopedUnwritable&) = delete;
  ScopedUnwritable& operator=(const ScopedUnwritable&) = delete;

 private:
  static std::string Parent(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
      return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
  }
  bool SetImmutable(bool on) {
    const int fd = open(immutable_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
      return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
  }

  bool made_ = false;
  std::string immutable_;  // root: the path made immutable
  std::string folder_;     // others: the folder without write permission
  mode_t mode_ = 0;
};

}  // namespace tessaline_test

#endif  // TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_UNWRITABLE_H_
