// A fresh folder below the system's temporary folder ($TMPDIR, else /tmp),
// removed with everything in it when the object goes. The one temporary
// folder of the tests: no test makes a folder of its own there or writes
// there directly. (Tests still name /tmp as data, and as the place an
// escaping archive entry must not reach.)

#ifndef TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_TEMP_DIR_H_
#define TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_TEMP_DIR_H_

#include <limits.h>
#include <stdlib.h>

#include <string>

#include <boost/filesystem.hpp>

namespace tessaline_test {

class ScopedTempDir {
 public:
  // `prefix` starts the folder's name, so that a folder left behind by a
  // crashed test says whose it was.
  explicit ScopedTempDir(const std::string& prefix = "tessaline") {
    std::string pattern =
        (boost::filesystem::temp_directory_path() / (prefix + "-XXXXXX"))
            .string();
    const char* made = mkdtemp(&pattern[0]);
    char resolved[PATH_MAX];
    // Canonical (no symbolic links), so that tests may compare it with
    // resolved paths.
    path_ = made && realpath(made, resolved) ? resolved : pattern;
  }
  ~ScopedTempDir() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const boost::filesystem::path& path() const { return path_; }

 private:
  boost::filesystem::path path_;
};

}  // namespace tessaline_test

#endif  // TESTS_SUPPORT_INCLUDE_TEST_SUPPORT_SCOPED_TEMP_DIR_H_
