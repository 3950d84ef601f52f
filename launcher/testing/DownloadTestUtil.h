// Small file helpers shared by the download tests.

#ifndef LAUNCHER_TESTING_DOWNLOADTESTUTIL_H_
#define LAUNCHER_TESTING_DOWNLOADTESTUTIL_H_

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <boost/filesystem.hpp>

namespace download_test {

inline std::string ReadFile(const boost::filesystem::path& path) {
  std::ifstream in(path.string(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

inline void WriteFile(const boost::filesystem::path& path,
                      const std::string& bytes) {
  std::ofstream out(path.string(), std::ios::binary);
  out << bytes;
}

// A path as log lines show it: quoted, "&" escaping.
inline std::string Quoted(const boost::filesystem::path& path) {
  std::ostringstream out;
  out << path;
  return out.str();
}

// The files in the private temporary folder below `workingDirectory`.
inline size_t TemporaryFiles(const boost::filesystem::path& workingDirectory) {
  boost::filesystem::path tmp = workingDirectory / ".downloads";
  if (!boost::filesystem::exists(tmp))
    return 0;
  return std::distance(boost::filesystem::directory_iterator(tmp),
                       boost::filesystem::directory_iterator());
}

}  // namespace download_test

#endif  // LAUNCHER_TESTING_DOWNLOADTESTUTIL_H_
