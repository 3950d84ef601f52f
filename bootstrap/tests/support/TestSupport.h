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

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with its tree.
// Its path is canonical (no symbolic links), so tests may compare it with
// resolved paths.
class ScopedTempDir {
 public:
  ScopedTempDir() {
    std::string pattern =
        (boost::filesystem::temp_directory_path() / "bootstrap-XXXXXX")
            .string();
    char* made = mkdtemp(pattern.data());
    char resolved[PATH_MAX];
    path_ = made && realpath(made, resolved) ? resolved : pattern;
  }
  ~ScopedTempDir() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(path_, ignored);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& relative) const {
    return path_ + "/" + relative;
  }

 private:
  std::string path_;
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
