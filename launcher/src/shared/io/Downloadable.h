// One file of a game version that must be present in the working directory:
// its local check and its download.

#ifndef LAUNCHER_SRC_SHARED_IO_DOWNLOADABLE_H_
#define LAUNCHER_SRC_SHARED_IO_DOWNLOADABLE_H_

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/thread/future.hpp>

#include "shared/game/LaunchError.h"
#include "shared/game/LogEntry.h"
#include "shared/io/ByteCount.h"

// The values of Downloadable::state. Callers act only on READY: every other
// state means the file is to be downloaded.
namespace DownloadableState {
enum Value : int {
  NEW = 0,          // constructed, not yet prepared
  CHECKING = 1,     // Prepare runs, failed, or deleted a wrong file
  MISSING = 2,      // Prepare found no local file
  DOWNLOADING = 3,  // Download was called; stays so after it ends
  READY = 4,        // Prepare accepted the local file
  CANCELLED = 5,    // Cancel was called
};
}  // namespace DownloadableState

// Held by std::shared_ptr. Prepare runs on a thread of the caller's; the
// download runs on CEF's IO thread, which updates `received` and
// `expectedSize` while other threads may read them. The Downloadable must
// live until the future of its download is ready.
class Downloadable {
 public:
  Downloadable(std::string url,
               boost::filesystem::path target,
               std::string displayName,
               boost::optional<unsigned long long> expectedSize,
               boost::shared_future<boost::optional<std::string>> expectedHash,
               bool checkHash);
  Downloadable(const Downloadable& other);
  Downloadable& operator=(const Downloadable& other);
  virtual ~Downloadable();

  // Checks the local file on the calling thread and deletes it when it is
  // wrong; reports its findings through `log`, which must be callable.
  // Empty means no error: the state then tells READY, MISSING or CHECKING
  // (a wrong file was deleted).
  boost::optional<LaunchError> Prepare(std::function<void(LogEntry)> log);

  // Fetches the file over HTTP on CEF's IO thread and returns at once. The
  // future becomes ready once: empty when the target now holds the whole
  // file (checked against the expected size and hash where given), else
  // the error, the target untouched and no temporary file left. `log` may
  // be empty; it is called on the IO thread before the future is ready.
  boost::future<boost::optional<LaunchError>> Download(
      std::function<void(LogEntry)> log);
  // Downloads `files` strictly one after another, as the start pipeline
  // fetches them, and returns the first failure (the files after it are not
  // requested) or none. Each request starts on CEF's IO thread as soon as
  // the one before it has its outcome, with no hand-over to the calling
  // thread in between (each would cost a wake-up per file); the caller
  // waits once, for the end. `onStart` is called with each file right before
  // its download and `onDone` with each file that downloaded; either may be
  // empty. Both run on the IO thread, but for the first onStart, which runs
  // on the caller's. An exception from either ends the run as an
  // INTERNAL_ERROR. The files' expected hashes should be ready, as the
  // client starter's are: one that is not is waited for on the IO thread.
  static boost::optional<LaunchError> DownloadInTurn(
      const std::vector<std::shared_ptr<Downloadable>>& files,
      std::function<void(LogEntry)> log,
      std::function<void(const std::shared_ptr<Downloadable>&)> onStart,
      std::function<void(const std::shared_ptr<Downloadable>&)> onDone);

  // Sets the state to CANCELLED; a download under way goes on.
  void Cancel();

  std::atomic<int> state;
  std::string url;
  boost::filesystem::path target;
  std::string displayName;
  // The expected size; during a download it follows the server's total.
  ByteCount expectedSize;
  // The bytes present: the local file's size found by Prepare, plus the
  // bytes a download received.
  ByteCount received;
  boost::shared_future<boost::optional<std::string>> expectedHash;
  // True: a local file is judged by its SHA-1 when one is given.
  bool checkHash;
  // True: Prepare leaves a wrong local file where it is, so that a failed
  // download loses nothing; the download's rename replaces it. For files
  // that are worth more than nothing while wrong, as an asset index.
  bool keepUntilReplaced = false;

 private:
  // The size as the description gives it: what a download must deliver,
  // whatever totals earlier answers reported into `expectedSize`.
  boost::optional<unsigned long long> givenSize_;

  class Turns;

  // Download; `then`, when set, is called with the outcome right after the
  // future became ready, on the thread that made it ready.
  boost::future<boost::optional<LaunchError>> StartDownload(
      std::function<void(LogEntry)> log,
      std::function<void(const boost::optional<LaunchError>&)> then);
  // The usable expected hash, waited for; logs an unusable one at WARN.
  boost::optional<std::string> UsableHash(
      const std::function<void(LogEntry)>& log) const;
  boost::optional<LaunchError> DeleteLocalFile(
      const std::function<void(LogEntry)>& log,
      const std::string& details);
};

#endif  // LAUNCHER_SRC_SHARED_IO_DOWNLOADABLE_H_
