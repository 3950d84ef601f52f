// Answers "<prefix>installed/" ("orvanti://versions/installed/") with one
// JSON document that maps the name of every version folder below the
// versions folder to the parsed contents of its "<name>.json". The folder is
// read anew for every request, on the FILE thread.

#ifndef LAUNCHER_SRC_SHARED_UI_LOCALVERSIONPROVIDER_H_
#define LAUNCHER_SRC_SHARED_UI_LOCALVERSIONPROVIDER_H_

#include <string>

#include <boost/filesystem/path.hpp>

#include "include/cef_base.h"
#include "include/cef_values.h"
#include "include/wrapper/cef_resource_manager.h"

// Owned and deleted by the resource manager (on the IO thread); nothing
// takes a counted reference to it. Its fields never change after
// construction.
class LocalVersionProvider : public virtual CefResourceManager::Provider,
                             public virtual CefBase {
 public:
  LocalVersionProvider(const std::string& urlPrefix,
                       const boost::filesystem::path& versionsDir);
  ~LocalVersionProvider() override;

  // CefResourceManager::Provider methods:
  // IO thread. Takes exactly "<urlPrefix>installed/" (the manager has
  // removed query and fragment); every other URL is left to the next
  // provider.
  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override;

  // FILE thread. The installed versions of this provider's folder.
  CefRefPtr<CefDictionaryValue> GetVersionList() const;

  // FILE thread. A new dictionary with one member per sub-folder of
  // `versionsDir` (symbolic links followed) whose "<name>.json" is a regular
  // file holding strict JSON; its value is that JSON, of any kind. Every
  // other entry is skipped with one ERROR line. A missing or unreadable
  // folder gives an empty dictionary without a log line.
  static CefRefPtr<CefDictionaryValue> GetVersionList(
      const boost::filesystem::path& versionsDir);

 private:
  const std::string urlPrefix;  // ends in "/"
  const boost::filesystem::path versionsDir;

  IMPLEMENT_REFCOUNTING(LocalVersionProvider);
};

#endif  // LAUNCHER_SRC_SHARED_UI_LOCALVERSIONPROVIDER_H_
