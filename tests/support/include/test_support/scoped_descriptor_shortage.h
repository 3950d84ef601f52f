// Runs the process out of file descriptors for a while, as a flood of
// connections or open files elsewhere in the launcher would: opening a file,
// a pipe, a socket or an event descriptor then fails with "Too many open
// files".

#ifndef TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_DESCRIPTOR_SHORTAGE_H_
#define TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_DESCRIPTOR_SHORTAGE_H_

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tessaline_test {

// Lowers the soft limit of open descriptors to at most 256 and takes every
// descriptor still free but `spare`; gives both back when the object goes.
// The whole process shares the limit: other threads' opens fail meanwhile.
class ScopedDescriptorShortage {
 public:
  explicit ScopedDescriptorShortage(size_t spare = 0) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit low = saved_;
    low.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
      taken_.push_back(fd);
    for (size_t i = 0; i < spare && !taken_.empty(); ++i) {
      close(taken_.back());
      taken_.pop_back();
    }
  }
  ~ScopedDescriptorShortage() {
    for (int fd : taken_)
      close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

  ScopedDescriptorShortage(const ScopedDescriptorShortage&) = delete;
  ScopedDescriptorShortage& operator=(const ScopedDescriptorShortage&) = delete;

 private:
  struct rlimit saved_;
  std::vector<int> taken_;
};

}  // namespace tessaline_test

#endif  // TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_DESCRIPTOR_SHORTAGE_H_
