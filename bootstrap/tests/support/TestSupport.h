// Small fixtures shared by the bootstrap's tests: scoped temporary folders,
// a scoped working directory and file helpers.

#ifndef BOOTSTRAP_TESTS_SUPPORT_TESTSUPPORT_H_
#define BOOTSTRAP_TESTS_SUPPORT_TESTSUPPORT_H_

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include <boost/filesystem.hpp>

#include "test_support/scoped_temp_dir.h"

namespace testing_support {

// The tests' temporary folder (tessaline_test::ScopedTempDir), with its path
// as the text the bootstrap's functions take.
class ScopedTempDir {
 public:
  ScopedTempDir() : dir_("bootstrap"), path_(dir_.path().string()) {}
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const {
    return path_ + "/" + relative;
  }

 private:
  const tessaline_test::ScopedTempDir dir_;
  const std::string path_;
};

// Changes the working directory and restores it on destruction.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::string& dir) {
    char buffer[PATH_MAX];
    saved_ = getcwd(buffer, sizeof(buffer)) ? buffer : "/";
    if (chdir(dir.c_str()) != 0)
      saved_.clear();
  }
  ~ScopedCurrentDirectory() {
    if (!saved_.empty() && chdir(saved_.c_str()) != 0) {
    }
  }

 private:
  std::string saved_;
};

// Sets an environment variable and restores the earlier value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const std::string& name, const char* value) : name_(name) {
    const char* old = getenv(name.c_str());
    hadValue_ = old != nullptr;
    if (old)
      old_ = old;
    if (value)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }
  ~ScopedEnvironment() {
    if (hadValue_)
      setenv(name_.c_str(), old_.c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool hadValue_ = false;
};

inline void writeFile(const std::string& path, const std::string& content) {
  boost::filesystem::create_directories(
      boost::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)),
                     std::istreambuf_iterator<char>());
}

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_SUPPORT_TESTSUPPORT_H_
