// Serves the entries of the launcher framework's "ui.zip" under a URL prefix
// ("orvanti://launcher/"). The archive is read once, on the FILE thread, when
// the first request under the prefix arrives; requests that come while it
// loads wait in arrival order. Everything but DownloadFile runs on the IO
// thread, where the resource manager also deletes the provider. Every
// request taken is answered, also when a post between the threads fails (at
// shutdown): without the archive it passes on to the next provider.

#ifndef LAUNCHER_SRC_OSX_IO_PACKAGEDUIPROVIDER_H_
#define LAUNCHER_SRC_OSX_IO_PACKAGEDUIPROVIDER_H_

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/base/cef_weak_ptr.h"
#include "include/wrapper/cef_zip_archive.h"
#include "shared/ui/UIProvider.h"

class PackagedUiProvider : public UIProvider {
 public:
  // Serves the bundle's resource "ui.zip" (GetResource).
  explicit PackagedUiProvider(const std::string& urlPrefix);
  // Serves the archive at `archivePath` instead; for tests and tools that
  // run outside the bundle.
  PackagedUiProvider(const std::string& urlPrefix,
                     const boost::filesystem::path& archivePath);
  ~PackagedUiProvider() override;

  // CefResourceManager::Provider methods:
  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override;

  // UIProvider methods:
  boost::optional<LaunchError> DownloadFile(
      std::string name,
      boost::filesystem::path destination) override;
  EntryCopier GetEntryCopier() override;

  // The archive entry that a request URL names: the URL without the prefix,
  // with percent escapes decoded and "." and ".." segments applied. None
  // when the URL is not under the prefix or its path leaves the root.
  static boost::optional<std::string> EntryNameForUrl(
      const std::string& url,
      const std::string& urlPrefix);

 private:
  // The requests that arrived while the archive loads. Shared with the
  // load's task, which answers them itself when it cannot get back to the
  // IO thread; from then on nothing more is queued. Any thread.
  class Queue {
   public:
    // False, and `request` not taken, once the queue was abandoned.
    bool Add(scoped_refptr<CefResourceManager::Request> request);
    std::vector<scoped_refptr<CefResourceManager::Request>> TakeAll();
    // Passes every queued request on and refuses any further one.
    void Abandon();

   private:
    std::mutex lock_;
    std::vector<scoped_refptr<CefResourceManager::Request>> requests_;
    bool abandoned_ = false;
  };

  // FILE thread. Reads the archive at `archivePath` (the bundle's "ui.zip"
  // when none) and hands it, or null, back to ContinueOnIOThread.
  static void LoadOnFileThread(
      base::WeakPtr<PackagedUiProvider> provider,
      std::shared_ptr<Queue> queue,
      boost::optional<boost::filesystem::path> archivePath);
  // IO thread. Keeps the archive (null when the load failed) and answers the
  // queued requests in arrival order.
  void ContinueOnIOThread(CefRefPtr<CefZipArchive> archive);
  // IO thread. Answers from the archive, or passes the request on to the
  // next provider when there is no archive or no such entry.
  void ContinueRequest(scoped_refptr<CefResourceManager::Request> request);

  CefRefPtr<CefZipArchive> GetArchive() const;
  // DownloadFile's work on `loaded` (null before the load ended or after it
  // failed). Any thread.
  static boost::optional<LaunchError> CopyEntry(
      CefRefPtr<CefZipArchive> loaded,
      const std::string& name,
      const boost::filesystem::path& destination);

  const std::string urlPrefix;  // ends in "/"
  const boost::optional<boost::filesystem::path> archivePath;
  bool loadStarted = false;  // IO thread
  bool loadEnded = false;    // IO thread
  // Set once, on the IO thread; DownloadFile reads it on other threads.
  mutable std::mutex archiveLock;
  CefRefPtr<CefZipArchive> archive;  // guarded by archiveLock
  // Requests that arrived while the archive loaded.
  const std::shared_ptr<Queue> pendingRequests;
  base::WeakPtrFactory<PackagedUiProvider> weakFactory;
};

#endif  // LAUNCHER_SRC_OSX_IO_PACKAGEDUIPROVIDER_H_
