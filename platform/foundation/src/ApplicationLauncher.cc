#include "foundation/ApplicationLauncher.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/close_range.h>
#include <spawn.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace foundation {

namespace {

// argv for exec, built before any fork: the child may not allocate.
class ArgumentVector {
 public:
  ArgumentVector(const std::string& program,
                 const std::vector<std::string>& arguments) {
    strings_.push_back(program);
    strings_.insert(strings_.end(), arguments.begin(), arguments.end());
    for (std::string& s : strings_)
      pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// Marks every descriptor from 3 up close-on-exec, so the started program gets
// only standard input, output and error.
void closeInheritedDescriptors() {
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
}

bool writeAll(int fd, const void* data, size_t size) {
  return write(fd, data, size) == static_cast<ssize_t>(size);
}

}  // namespace

std::string applicationExecutable(const std::string& application) {
  struct stat info;
  std::string path = application;
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  if (path.size() > 4 && path.compare(path.size() - 4, 4, ".app") == 0 &&
      stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    size_t slash = path.find_last_of('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    name.resize(name.size() - 4);
    return path + "/Contents/MacOS/" + name;
  }
  return path;
}

bool launchApplication(const std::string& application,
                       const std::vector<std::string>& arguments,
                       std::string& error) {
  std::string program = applicationExecutable(application);
  ArgumentVector argv(program, arguments);

  // The grandchild reports a failed exec through this pipe; a successful exec
  // closes it (close-on-exec) and the parent reads end-of-file.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + strerror(errno);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    error = std::string("fork: ") + strerror(errno);
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // Intermediate child: a new session, then a grandchild that is
    // re-parented once this process exits, so the caller keeps no zombie.
    close(report[0]);
    setsid();
    pid_t grandchild = fork();
    if (grandchild < 0) {
      int code = errno;
      writeAll(report[1], &code, sizeof(code));
      _exit(1);
    }
    if (grandchild == 0) {
      closeInheritedDescriptors();
      execve(program.c_str(), argv.get(), environ);
      int code = errno;
      writeAll(report[1], &code, sizeof(code));
      _exit(127);
    }
    _exit(0);
  }
  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int code = 0;
  ssize_t got;
  do {
    got = read(report[0], &code, sizeof(code));
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof(code))) {
    error = program + ": " + strerror(code);
    return false;
  }
  return true;
}

bool launchProcess(const std::string& program,
                   const std::vector<std::string>& arguments,
                   const std::string& workingDirectory,
                   bool wait,
                   std::string& error) {
  // The child changes into `workingDirectory` before it executes the program,
  // so a relative path is made absolute here, against the caller's folder.
  std::string executable = program;
  if (!executable.empty() && executable[0] != '/') {
    char folder[PATH_MAX];
    if (!getcwd(folder, sizeof(folder))) {
      error = std::string("getcwd: ") + strerror(errno);
      return false;
    }
    executable = std::string(folder) + "/" + executable;
  }
  ArgumentVector argv(program, arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  // Descriptors beyond the standard three stay with the caller.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int result = posix_spawn(&pid, executable.c_str(), &actions, nullptr,
                           argv.get(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (result != 0) {
    error = program + ": " + strerror(result);
    return false;
  }
  if (wait) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return true;
}

}  // namespace foundation
