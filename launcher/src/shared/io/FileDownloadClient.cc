#include "shared/io/FileDownloadClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/io/DownloadHasher.h"
#include "shared/io/LogText.h"
#include "shared/io/PrivateFolder.h"

namespace fs = boost::filesystem;

namespace {

const char kTemporaryFolderName[] = ".downloads";

std::mutex& RootLock() {
  static std::mutex lock;
  return lock;
}

fs::path& Root() {
  static fs::path* root = new fs::path();
  return *root;
}

// The private folder checked last (guarded by RootLock): downloads one after
// another use the same one, and checking it anew for every file costs more
// than a small download itself.
fs::path& VerifiedFolder() {
  static fs::path* verified = new fs::path();
  return *verified;
}

// Tries per temporary file before a run of names that are all taken is an
// error; a clash means a file left by an earlier run, so more are rare.
constexpr int kNameAttempts = 16;

// A name no other download of this process uses: a counter from a random
// start, so that runs do not keep meeting the files of earlier ones. The
// private folder keeps other users out and O_EXCL makes a clash a retry, so
// the name need not be unguessable.
std::string NextTemporaryName() {
  static std::atomic<unsigned long long> next{[] {
    std::random_device source;
    return (static_cast<unsigned long long>(source()) << 32) ^ source();
  }()};
  char name[32];
  snprintf(name, sizeof(name), "%016llx.part", next.fetch_add(1));
  return name;
}

// The details of a download whose size is not the expected one.
std::string SizeMismatch(unsigned long long expected,
                         unsigned long long received) {
  return "Filesize should be " + std::to_string(expected) + " but was " +
         std::to_string(received);
}

// Writes all of `data`, through short writes and interruptions; false with
// errno set when the file takes no more (a full disk, a size limit).
bool WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

FileDownloadClient::FileDownloadClient(
    CompleteCallback onComplete,
    ProgressCallback onProgress,
    ErrorCallback onError,
    CefString displayName,
    fs::path target,
    const unsigned long long& expectedTotal,
    boost::optional<unsigned long long> expectedSize,
    boost::optional<std::string> expectedHash)
    : onComplete(std::move(onComplete)),
      onProgress(std::move(onProgress)),
      onError(std::move(onError)),
      displayName(displayName),
      target(std::move(target)),
      lastTotal(static_cast<int64_t>(expectedTotal)),
      expectedSize(expectedSize) {
  if (expectedHash)
    this->expectedHash = NormalizeSHA1(*expectedHash);
  if (this->expectedHash)
    hasher = std::make_unique<DownloadHasher>();
}

FileDownloadClient::~FileDownloadClient() {
  if (file >= 0)
    close(file);
  if (!temporaryFile.empty())
    unlink(temporaryFile.c_str());
}

// static
void FileDownloadClient::SetTemporaryRoot(const fs::path& workingDirectory) {
  std::lock_guard<std::mutex> hold(RootLock());
  Root() = workingDirectory;
}

// static
fs::path FileDownloadClient::TemporaryDirectoryFor(const fs::path& target) {
  {
    std::lock_guard<std::mutex> hold(RootLock());
    if (!Root().empty())
      return Root() / kTemporaryFolderName;
  }
  // Beside the target: the same file system, whatever the mounts.
  fs::path parent = target.parent_path();
  return (parent.empty() ? fs::path(".") : parent) / kTemporaryFolderName;
}

// static
boost::optional<LaunchError> FileDownloadClient::StatusFailure(
    CefRefPtr<CefURLRequest> request) {
  CefRefPtr<CefResponse> response = request ? request->GetResponse() : nullptr;
  int status = response ? response->GetStatus() : 0;
  if (status >= 200 && status <= 299)
    return boost::none;
  return LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
      .WithDetails(
          "HTTP " + std::to_string(status) + ": " +
          (response ? response->GetStatusText().ToString() : std::string()));
}

bool FileDownloadClient::OpenTemporaryFile(CefRefPtr<CefURLRequest> request) {
  fs::path dir = TemporaryDirectoryFor(target);
  bool verified;
  {
    std::lock_guard<std::mutex> hold(RootLock());
    verified = VerifiedFolder() == dir;
  }
  // A folder checked before is trusted until opening a file in it fails.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!verified) {
      boost::system::error_code ec = MakePrivateFolder(dir);
      if (ec) {
        ReportError(request,
                    LaunchError(LaunchErrors::FAILED_TO_START_DOWNLOAD)
                        .WithError(ec)
                        .WithDetails("Couldn't get a temporary directory"));
        return false;
      }
      std::lock_guard<std::mutex> hold(RootLock());
      VerifiedFolder() = dir;
    }
    // A plain descriptor: the body arrives in large chunks, so a stream's
    // buffer would only add a copy, and O_EXCL never opens a file that is
    // already there (nor follows a link put in its place).
    fs::path candidate;
    for (int tries = 0; tries < kNameAttempts; ++tries) {
      candidate = dir / NextTemporaryName();
      file = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  0600);
      if (file >= 0 || errno != EEXIST)
        break;
    }
    if (file >= 0) {
      temporaryFile = std::move(candidate);
      return true;
    }
    boost::system::error_code openError = GetLastErrorCode();
    // Nothing was created: there is nothing to remove or to name.
    if (!verified || attempt > 0 ||
        openError == boost::system::errc::file_exists) {
      ReportError(
          request,
          LaunchError(LaunchErrors::FAILED_TO_START_DOWNLOAD)
              .WithError(openError)
              .WithDetails("Couldn't open temporary file for download"));
      return false;
    }
    verified = false;  // check the folder again, then retry once
  }
  return false;
}

void FileDownloadClient::OpenEarly(CefRefPtr<CefURLRequest> request) {
  if (!finished && file < 0 && temporaryFile.empty())
    OpenTemporaryFile(request);
}

void FileDownloadClient::OnDownloadData(CefRefPtr<CefURLRequest> request,
                                        const void* data,
                                        size_t data_length) {
  if (finished)
    return;
  if (expectedSize && written + data_length > *expectedSize) {
    // Whatever follows, the file cannot be the one expected. A status
    // outside 2xx says more about why.
    boost::optional<LaunchError> statusFailure = StatusFailure(request);
    ReportError(request, statusFailure
                             ? std::move(*statusFailure)
                             : LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                                   .WithDetails(SizeMismatch(
                                       *expectedSize, written + data_length)));
    return;
  }
  if (file < 0 && !OpenTemporaryFile(request))
    return;
  if (!WriteAll(file, static_cast<const char*>(data), data_length)) {
    // A full disk or a failing device: the file would be short.
    ReportError(request,
                LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                    .WithError(GetLastErrorCode())
                    .WithDetails("Couldn't write to temporary file for "
                                 "download"));
    return;
  }
  written += data_length;
  if (hasher)
    hasher->Update(data, data_length);
}

void FileDownloadClient::OnDownloadProgress(CefRefPtr<CefURLRequest>,
                                            int64 current,
                                            int64 total) {
  // After the outcome the owner of the callbacks may be gone.
  if (finished)
    return;
  int64_t receivedDelta = current - lastCurrent;
  // An unknown length (-1) is no news about the total: adding it would wrap
  // the owner's expected size.
  int64_t totalDelta = total < 0 ? 0 : total - lastTotal;
  if (onProgress)
    onProgress(this, receivedDelta, totalDelta);
  lastCurrent = current;
  if (total >= 0)
    lastTotal = total;
}

void FileDownloadClient::OnUploadProgress(CefRefPtr<CefURLRequest>,
                                          int64,
                                          int64) {}

bool FileDownloadClient::GetAuthCredentials(bool,
                                            const CefString&,
                                            int,
                                            const CefString&,
                                            const CefString&,
                                            CefRefPtr<CefAuthCallback>) {
  return false;
}

bool FileDownloadClient::FinishTemporaryFile(CefRefPtr<CefURLRequest> request) {
  // An empty body is a valid zero-byte file: create it now.
  if (file < 0 && !OpenTemporaryFile(request))
    return false;
  // Every chunk was written whole (OnDownloadData checks) and nothing is
  // buffered here; a failing close is still a failed write (a file system
  // that reports errors late). No fsync: the file is verified and renamed
  // after a clean close, and a target that a crash leaves short is found by
  // the size or hash check before the next start uses it.
  int closing = file;
  file = -1;
  if (close(closing) != 0) {
    boost::system::error_code closeError = GetLastErrorCode();
    ReportError(request,
                LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                    .WithError(closeError)
                    .WithDetails("Couldn't write to temporary file for "
                                 "download"));
    return false;
  }
  if (expectedSize && *expectedSize != written) {
    ReportError(request,
                LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                    .WithDetails(SizeMismatch(*expectedSize, written)));
    return false;
  }
  if (hasher) {
    std::string actual = hasher->Final();
    if (actual != *expectedHash) {
      ReportError(request,
                  LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
                      .WithDetails("File hash should be " + *expectedHash +
                                   " but was " + actual));
      return false;
    }
  }
  return true;
}

void FileDownloadClient::OnRequestComplete(CefRefPtr<CefURLRequest> request) {
  if (finished)
    return;
  finished = true;

  bool moved = false;
  switch (request->GetRequestStatus()) {
    case UR_SUCCESS: {
      if (boost::optional<LaunchError> statusFailure = StatusFailure(request)) {
        ReportError(request, std::move(*statusFailure));
        break;
      }
      if (!FinishTemporaryFile(request))
        break;
      if (!MoveOntoTarget(request))
        break;
      temporaryFile.clear();
      moved = true;
      break;
    }
    case UR_FAILED:
      ReportError(
          request,
          LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
              .WithDetails(
                  ErrorCodeToString(request->GetRequestError()).ToString()));
      break;
    default:
      // A cancellation we did not make (UR_CANCELED) wrote no target: it is
      // a failure like any other unfinished status.
      ReportError(
          request,
          LaunchError(LaunchErrors::FAILED_TO_DOWNLOAD)
              .WithDetails("Request status is " +
                           std::to_string(request->GetRequestStatus())));
      break;
  }

  RemoveTemporaryFile();
  if (moved && onComplete)
    onComplete(this);
}

bool FileDownloadClient::MoveOntoTarget(CefRefPtr<CefURLRequest> request) {
  // The parent folders usually exist: try the rename first and make them
  // only when it fails.
  boost::system::error_code ec;
  fs::rename(temporaryFile, target, ec);
  if (!ec)
    return true;
  fs::path parent = target.parent_path();
  if (!parent.empty()) {
    if (!fs::create_directories(parent, ec)) {
      boost::system::error_code statusError;
      bool isDirectory =
          !ec && fs::is_directory(fs::status(parent, statusError));
      if (!isDirectory) {
        ReportError(request, LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY)
                                 .WithFile(parent)
                                 .WithError(ec ? ec : statusError));
        return false;
      }
    }
  }
  fs::rename(temporaryFile, target, ec);
  if (ec) {
    ReportError(request,
                LaunchError(LaunchErrors::FAILED_TO_MOVE_DOWNLOAD)
                    .WithError(ec)
                    .WithDetails("Attempting to move successful download to " +
                                 target.string()));
    return false;
  }
  return true;
}

void FileDownloadClient::RemoveTemporaryFile() {
  if (file >= 0) {
    close(file);
    file = -1;
  }
  if (temporaryFile.empty())
    return;
  if (unlink(temporaryFile.c_str()) != 0 && errno != ENOENT) {
    boost::system::error_code ec = GetLastErrorCode();
    LOG(ERROR) << "Couldn't delete temporary file " << Quoted(temporaryFile)
               << " after error: " << ec.message();
  }
  temporaryFile.clear();
}

void FileDownloadClient::ReportError(CefRefPtr<CefURLRequest> request,
                                     LaunchError error) {
  std::string url;
  if (request && request->GetRequest())
    url = request->GetRequest()->GetURL().ToString();
  error.WithURL(url);
  // The target, never the temporary file: that is removed below, and the
  // page reads the error afterwards.
  if (!error.file)
    error.WithFile(target);
  error.WithDisplayName(displayName.ToString());
  LOG(WARNING) << "Couldn't download " << Quoted(target) << ": " << error.id;

  finished = true;
  // Keep this client alive through a completion that Cancel may deliver at
  // once; that completion finds `finished` set.
  CefRefPtr<FileDownloadClient> self(this);
  if (request)
    request->Cancel();
  RemoveTemporaryFile();
  if (onError)
    onError(this, error);
}

boost::optional<std::string> NormalizeSHA1(const std::string& text) {
  if (text.size() != 40)
    return boost::none;
  std::string lower(text);
  for (char& c : lower) {
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return boost::none;
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return lower;
}

CefString ErrorCodeToString(cef_errorcode_t code) {
#define ERROR_NAME(name) \
  case name:             \
    text = #name;        \
    break
  const char* text = nullptr;
  switch (static_cast<int>(code)) {
    ERROR_NAME(ERR_NONE);
    ERROR_NAME(ERR_FAILED);
    ERROR_NAME(ERR_ABORTED);
    ERROR_NAME(ERR_INVALID_ARGUMENT);
    ERROR_NAME(ERR_INVALID_HANDLE);
    ERROR_NAME(ERR_FILE_NOT_FOUND);
    ERROR_NAME(ERR_TIMED_OUT);
    ERROR_NAME(ERR_FILE_TOO_BIG);
    ERROR_NAME(ERR_UNEXPECTED);
    ERROR_NAME(ERR_ACCESS_DENIED);
    ERROR_NAME(ERR_NOT_IMPLEMENTED);
    ERROR_NAME(ERR_CONNECTION_CLOSED);
    ERROR_NAME(ERR_CONNECTION_RESET);
    ERROR_NAME(ERR_CONNECTION_REFUSED);
    ERROR_NAME(ERR_CONNECTION_ABORTED);
    ERROR_NAME(ERR_CONNECTION_FAILED);
    ERROR_NAME(ERR_NAME_NOT_RESOLVED);
    ERROR_NAME(ERR_INTERNET_DISCONNECTED);
    ERROR_NAME(ERR_SSL_PROTOCOL_ERROR);
    ERROR_NAME(ERR_ADDRESS_INVALID);
    ERROR_NAME(ERR_ADDRESS_UNREACHABLE);
    ERROR_NAME(ERR_SSL_CLIENT_AUTH_CERT_NEEDED);
    ERROR_NAME(ERR_TUNNEL_CONNECTION_FAILED);
    ERROR_NAME(ERR_NO_SSL_VERSIONS_ENABLED);
    ERROR_NAME(ERR_SSL_VERSION_OR_CIPHER_MISMATCH);
    ERROR_NAME(ERR_SSL_RENEGOTIATION_REQUESTED);
    ERROR_NAME(ERR_CERT_COMMON_NAME_INVALID);
    ERROR_NAME(ERR_CERT_DATE_INVALID);
    ERROR_NAME(ERR_CERT_AUTHORITY_INVALID);
    ERROR_NAME(ERR_CERT_CONTAINS_ERRORS);
    ERROR_NAME(ERR_CERT_NO_REVOCATION_MECHANISM);
    ERROR_NAME(ERR_CERT_UNABLE_TO_CHECK_REVOCATION);
    ERROR_NAME(ERR_CERT_REVOKED);
    ERROR_NAME(ERR_CERT_INVALID);
    ERROR_NAME(ERR_CERT_END);
    ERROR_NAME(ERR_INVALID_URL);
    ERROR_NAME(ERR_DISALLOWED_URL_SCHEME);
    ERROR_NAME(ERR_UNKNOWN_URL_SCHEME);
    ERROR_NAME(ERR_TOO_MANY_REDIRECTS);
    ERROR_NAME(ERR_UNSAFE_REDIRECT);
    ERROR_NAME(ERR_UNSAFE_PORT);
    ERROR_NAME(ERR_INVALID_RESPONSE);
    ERROR_NAME(ERR_INVALID_CHUNKED_ENCODING);
    ERROR_NAME(ERR_METHOD_NOT_SUPPORTED);
    ERROR_NAME(ERR_UNEXPECTED_PROXY_AUTH);
    ERROR_NAME(ERR_EMPTY_RESPONSE);
    ERROR_NAME(ERR_RESPONSE_HEADERS_TOO_BIG);
    ERROR_NAME(ERR_CACHE_MISS);
    ERROR_NAME(ERR_INSECURE_RESPONSE);
    default:
      break;
  }
#undef ERROR_NAME
  std::string number = std::to_string(static_cast<int>(code));
  if (!text)
    return "UNKNOWN/" + number;
  return "Request error " + number + ": " + text;
}
