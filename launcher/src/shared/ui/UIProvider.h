// The provider of the client handler's resource manager that serves the
// packaged web application under its URL prefix, and copies single entries
// of it to disk for the page's "extract_file" request.

#ifndef LAUNCHER_SRC_SHARED_UI_UIPROVIDER_H_
#define LAUNCHER_SRC_SHARED_UI_UIPROVIDER_H_

#include <functional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/wrapper/cef_resource_manager.h"
#include "shared/game/LaunchError.h"

class UIProvider : public CefResourceManager::Provider {
 public:
  // A new provider for `urlPrefix` ("orvanti://launcher"); the caller hands
  // ownership to the resource manager.
  static UIProvider* Create(const std::string& urlPrefix);

  ~UIProvider() override {}

  // Copies one entry, as DownloadFile does; empty on success.
  typedef std::function<boost::optional<LaunchError>(
      const std::string& name,
      const boost::filesystem::path& destination)>
      EntryCopier;

  // Writes the entry `name` (relative to the application's root, no scheme
  // or prefix) to the file `destination`, creating or truncating it; its
  // folder must exist. Empty on success. Any thread. Writes wherever it is
  // told: callers acting for a page go through CopyEntryBelow.
  virtual boost::optional<LaunchError> DownloadFile(
      std::string name,
      boost::filesystem::path destination) = 0;

  // A DownloadFile that holds what the provider has loaded now by counted
  // reference, not the provider: it may run on another thread after the
  // provider is gone (an extraction still running at shutdown). Before the
  // application has loaded it answers as DownloadFile does then.
  virtual EntryCopier GetEntryCopier() = 0;

  // `copy` for a destination chosen by the page: it writes only strictly
  // below one of `allowedRoots` (the working and lock directories), after
  // resolving symbolic links and "." and ".." in the destination. Any other
  // destination gives "cant_access_file" with the destination as file and
  // writes nothing.
  static boost::optional<LaunchError> CopyEntryBelow(
      const EntryCopier& copy,
      const std::string& name,
      const boost::filesystem::path& destination,
      const std::vector<boost::filesystem::path>& allowedRoots);

  // The file that a write to `destination` would reach (an absolute path
  // with its existing folders and a final symbolic link resolved), when it
  // lies strictly below one of `roots`; none otherwise, also for a
  // destination without a file name or a dangling final link.
  static boost::optional<boost::filesystem::path> ResolveDestinationBelow(
      const boost::filesystem::path& destination,
      const std::vector<boost::filesystem::path>& roots);
};

#endif  // LAUNCHER_SRC_SHARED_UI_UIPROVIDER_H_
