// The URL-request client behind every file download: it streams the body of
// one GET into a private temporary file and, when the request ends with a
// 2xx status and the file checks out, renames it onto the target.

#ifndef LAUNCHER_SRC_SHARED_IO_FILEDOWNLOADCLIENT_H_
#define LAUNCHER_SRC_SHARED_IO_FILEDOWNLOADCLIENT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_urlrequest.h"
#include "shared/game/LaunchError.h"

class DownloadHasher;

// Reports exactly one outcome per download: any number of progress calls,
// then either onComplete (the target has been written) or onError, once.
// Every callback runs on the thread that created the request (CEF's IO
// thread) and receives this client. After the outcome no callback is called
// again, so the owner of the callbacks may go away as soon as it has one.
//
// The body goes into a temporary file in a private folder (mode 0700) on the
// target's file system (see SetTemporaryRoot); a failed download removes it
// and leaves the target untouched. A body that grows past the expected size
// fails as soon as it does, so that a server that never stops sending
// neither fills the disk nor holds the download.
class FileDownloadClient : public CefURLRequestClient {
 public:
  typedef std::function<void(CefRefPtr<FileDownloadClient>)> CompleteCallback;
  typedef std::function<void(CefRefPtr<FileDownloadClient>, int64_t, int64_t)>
      ProgressCallback;
  typedef std::function<void(CefRefPtr<FileDownloadClient>, LaunchError)>
      ErrorCallback;

  // `expectedTotal` is the file's expected size, 0 when none is given; the
  // progress deltas start from it. Before the rename the downloaded file is
  // checked against `expectedSize` and `expectedHash` (40 hexadecimal
  // digits, any case) when they are given; a mismatch is FAILED_TO_DOWNLOAD.
  FileDownloadClient(
      CompleteCallback onComplete,
      ProgressCallback onProgress,
      ErrorCallback onError,
      CefString displayName,
      boost::filesystem::path target,
      const unsigned long long& expectedTotal,
      boost::optional<unsigned long long> expectedSize = boost::none,
      boost::optional<std::string> expectedHash = boost::none);
  // Removes a temporary file that no completion has dealt with (a request
  // released without an outcome); never touches the target.
  ~FileDownloadClient() override;

  // Downloads whose target lies anywhere keep their temporary files in
  // `workingDirectory`/".downloads" once this is set; until then each
  // target's own folder holds a ".downloads" folder for it. Thread-safe.
  static void SetTemporaryRoot(const boost::filesystem::path& workingDirectory);
  // The private folder that a download of `target` writes into.
  static boost::filesystem::path TemporaryDirectoryFor(
      const boost::filesystem::path& target);

  // CefURLRequestClient methods:
  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override;
  void OnUploadProgress(CefRefPtr<CefURLRequest> request,
                        int64 current,
                        int64 total) override;
  void OnDownloadProgress(CefRefPtr<CefURLRequest> request,
                          int64 current,
                          int64 total) override;
  void OnDownloadData(CefRefPtr<CefURLRequest> request,
                      const void* data,
                      size_t data_length) override;
  bool GetAuthCredentials(bool isProxy,
                          const CefString& host,
                          int port,
                          const CefString& realm,
                          const CefString& scheme,
                          CefRefPtr<CefAuthCallback> callback) override;

  // Optional, on the IO thread right after the request has started: creates
  // the temporary file now, while the request is on its way, instead of when
  // the first bytes arrive, so that creating it overlaps the wait for them.
  // A failure is the download's outcome, as it would be then.
  void OpenEarly(CefRefPtr<CefURLRequest> request);

  // Decides the outcome as `error`: fills in URL, display name and, unless
  // the error names one already, the target as its file; logs it, cancels
  // `request` (which may be null), removes the temporary file and calls
  // onError.
  void ReportError(CefRefPtr<CefURLRequest> request, LaunchError error);

  const boost::filesystem::path& GetTarget() const { return target; }
  const boost::filesystem::path& GetTemporaryFile() const {
    return temporaryFile;
  }

 private:
  // The failure a response with a status outside 2xx is, if it is one.
  static boost::optional<LaunchError> StatusFailure(
      CefRefPtr<CefURLRequest> request);
  // Creates the temporary file (a new one, never an existing file) and
  // opens it for writing; reports the failure itself.
  bool OpenTemporaryFile(CefRefPtr<CefURLRequest> request);
  // Closes the temporary file and checks it against what was received and
  // what was expected; reports a failure itself.
  bool FinishTemporaryFile(CefRefPtr<CefURLRequest> request);
  // Renames the temporary file onto the target, making the target's folders
  // when they are missing; reports a failure itself.
  bool MoveOntoTarget(CefRefPtr<CefURLRequest> request);
  // Closes and removes the temporary file, logging a failure.
  void RemoveTemporaryFile();

  CompleteCallback onComplete;
  ProgressCallback onProgress;
  ErrorCallback onError;
  int file = -1;  // the open temporary file, written with write(2)
  CefString displayName;
  boost::filesystem::path target;
  boost::filesystem::path temporaryFile;
  int64_t lastCurrent = 0;
  int64_t lastTotal;
  bool finished = false;

  // What the file must look like before it may replace the target.
  boost::optional<unsigned long long> expectedSize;
  boost::optional<std::string> expectedHash;  // lower case
  std::unique_ptr<DownloadHasher> hasher;     // only when a hash is expected
  unsigned long long written = 0;

  IMPLEMENT_REFCOUNTING(FileDownloadClient);
};

// "Request error <code>: <name>" for the network error codes this launcher
// knows, "UNKNOWN/<code>" for any other value.
CefString ErrorCodeToString(cef_errorcode_t code);

// A usable SHA-1 is exactly 40 hexadecimal digits; it is returned in lower
// case so that it compares without regard to case. Anything else is none.
boost::optional<std::string> NormalizeSHA1(const std::string& text);

#endif  // LAUNCHER_SRC_SHARED_IO_FILEDOWNLOADCLIENT_H_
