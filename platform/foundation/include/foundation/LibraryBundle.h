// The bundle of a loaded shared library: the folder that holds the library
// file (".../launcher.framework" for ".../launcher.framework/launcher"), with
// its resources in the "Resources" sub-folder.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_LIBRARYBUNDLE_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_LIBRARYBUNDLE_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

namespace foundation {

class LibraryBundle {
 public:
  // The bundle of the loaded file (library or program) that contains
  // `address`, a function or object of that file. None when the address
  // belongs to no loaded file.
  static boost::optional<LibraryBundle> bundleContaining(const void* address);

  // The bundle in `bundle_path`, made absolute and canonical where it exists.
  explicit LibraryBundle(const boost::filesystem::path& bundle_path);

  const boost::filesystem::path& bundlePath() const { return bundle_path_; }
  boost::filesystem::path resourcePath() const;

  // The full path of the resource `name` with the extension `type` ("zip"
  // or ".zip"; empty for none) in resourcePath(); empty when there is no
  // such entry. A name with a "/" is never a resource.
  std::string pathForResource(const std::string& name,
                              const std::string& type) const;

 private:
  boost::filesystem::path bundle_path_;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_LIBRARYBUNDLE_H_
