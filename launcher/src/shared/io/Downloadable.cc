/*
 * Decides whether a local file can be used as it is, and fetches files through CEF when asked.
 * Prepare runs on the caller's thread and leaves its verdict in the state; StartDownload posts the
 * request to CEF's IO thread, where progress is added to the byte counts and the end is reported
 * through one shared outcome. That outcome fulfils a future and, if given, a callback.
 * DownloadInTurn builds on the callback: each success starts the next file, while the calling
 * thread waits for the whole run.
 */
#include "shared/io/Downloadable.h"

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_request.h"
#include "include/cef_urlrequest.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/io/FileDownloadClient.h"
#include "shared/io/LogText.h"
#include "shared/io/PostVoidCefTask.h"
#include "shared/io/SHA1.h"

namespace fs = boost::filesystem;

namespace {

// The one outcome of a download. Whoever drops the last reference without
// an outcome (a post that failed, a request that could not start or ended
// without a completion) fulfils it as a failure to start, so the caller's
// future never breaks.
class DownloadOutcome {
 public:
  // Receives none on success, the error otherwise.
  typedef std::function<void(const boost::optional<LaunchError>&)> Then;

  DownloadOutcome(std::string url,
                  fs::path target,
                  std::string displayName,
                  Then then)
      : url_(std::move(url)),
        target_(std::move(target)),
        displayName_(std::move(displayName)),
        then_(std::move(then)) {}
  // Only an allocation could throw here, which ends the process anyway.
  // NOLINTNEXTLINE(bugprone-exception-escape)
  ~DownloadOutcome() {
    // The members are still alive in the destructor's body, so the error can be built from them
    // and the callback can run here.
    if (!fulfilled_.load()) {
      LOG(ERROR) << "Download of " << url_ << " ended without an outcome";
      Fulfil(StartError("The request ended without an outcome"));
    }
  }

  boost::future<boost::optional<LaunchError>> GetFuture() {
    return promise_.get_future();
  }
  // The first call wins and later ones are ignored, whichever threads they come from, since a
  // promise may be set only once.
  void Fulfil(boost::optional<LaunchError> result) {
    if (fulfilled_.exchange(true))
      return;
    if (!then_) {
      promise_.set_value(std::move(result));
      return;
    }
    // The result is copied here, not moved, because the callback needs it too. The future is
    // therefore ready before the callback runs.
    promise_.set_value(result);
    Then then;
    // Moving the callback into a local releases what it captured when this call returns, even if
    // the request's client still holds this outcome.
    then.swap(then_);
    then(result);
  }
  LaunchError StartError(std::string details) const {
    return LaunchError(LaunchErrors::FAILED_TO_START_DOWNLOAD)
        .WithURL(url_)
        .WithFile(target_)
        .WithDisplayName(displayName_)
        .WithDetails(std::move(details));
  }

 private:
  const std::string url_;
  const fs::path target_;
  const std::string displayName_;
  Then then_;  // called once, by Fulfil
  std::atomic<bool> fulfilled_{false};
  boost::promise<boost::optional<LaunchError>> promise_;
};

}  // namespace

// One run of DownloadInTurn: the files, the next one to fetch, and the end
// the caller waits for.
class Downloadable::Turns : public std::enable_shared_from_this<Turns> {
 public:
  // Copies the list, so the run shares ownership of the files until it is dropped itself.
  Turns(const std::vector<std::shared_ptr<Downloadable>>& files,
        std::function<void(LogEntry)> log,
        std::function<void(const std::shared_ptr<Downloadable>&)> onStart,
        std::function<void(const std::shared_ptr<Downloadable>&)> onDone)
      : files_(files),
        log_(std::move(log)),
        onStart_(std::move(onStart)),
        onDone_(std::move(onDone)) {}

  // Starts the next file's download, or ends the run after the last one.
  void Next() {
    // With an empty list this holds at once, so Wait returns none without any request. With two
    // files, the third call to Next ends the run.
    if (next_ == files_.size()) {
      End(boost::none);
      return;
    }
    // The index moves on before the download starts, because the completion may call Next from the
    // IO thread.
    std::shared_ptr<Downloadable> file = files_[next_++];
    if (!Call(onStart_, file))
      return;
    // The callback's reference keeps the run alive while a request is under way.
    std::shared_ptr<Turns> self = shared_from_this();
    file->StartDownload(
        log_, [self, file](const boost::optional<LaunchError>& outcome) {
          // An error ends the run here: if the first of three files fails, the other two are never
          // started.
          if (outcome) {
            self->End(outcome);
          } else if (self->Call(self->onDone_, file)) {
            self->Next();  // on the IO thread, at once
          }
        });
  }

  // Blocks until End has run. Testing `done_` also covers a run that ended before the wait began,
  // whose notification nobody heard.
  boost::optional<LaunchError> Wait() {
    std::unique_lock<std::mutex> hold(mutex_);
    ended_.wait(hold, [this] { return done_; });
    return result_;
  }

 private:
  // Calls `hook` unless it is empty; an exception from it ends the run.
  bool Call(
      const std::function<void(const std::shared_ptr<Downloadable>&)>& hook,
      const std::shared_ptr<Downloadable>& file) {
    // A missing hook counts as success. False means that End has already been called, so the
    // caller must just return.
    if (!hook)
      return true;
    // An exception let through would leave on a CEF callback's stack and Wait would never be
    // woken, so it becomes the run's result instead.
    try {
      hook(file);
      return true;
    } catch (const std::exception& e) {
      End(LaunchError(LaunchErrors::INTERNAL_ERROR)
              .WithFile(file->target)
              .WithURL(file->url)
              .WithDetails(std::string("Downloading the files: ") + e.what()));
    } catch (...) {
      End(LaunchError(LaunchErrors::INTERNAL_ERROR)
              .WithFile(file->target)
              .WithURL(file->url)
              .WithDetails("Downloading the files"));
    }
    return false;
  }

  // Whoever calls this holds a reference to the run, so `ended_` still exists at the notification
  // even if the waiter has already returned.
  void End(boost::optional<LaunchError> result) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      result_ = std::move(result);
      done_ = true;
    }
    // After the unlock, so that the waiter does not wake into a held lock.
    ended_.notify_one();
  }

  const std::vector<std::shared_ptr<Downloadable>> files_;
  const std::function<void(LogEntry)> log_;
  const std::function<void(const std::shared_ptr<Downloadable>&)> onStart_;
  const std::function<void(const std::shared_ptr<Downloadable>&)> onDone_;
  size_t next_ = 0;  // one file at a time: touched by one thread at a time

  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false;                    // guarded by mutex_
  boost::optional<LaunchError> result_;  // guarded by mutex_
};

Downloadable::Downloadable(
    std::string url,
    fs::path target,
    std::string displayName,
    boost::optional<unsigned long long> expectedSize,
    boost::shared_future<boost::optional<std::string>> expectedHash,
    bool checkHash)
    : state(DownloadableState::NEW),
      url(std::move(url)),
      target(std::move(target)),
      displayName(std::move(displayName)),
      expectedHash(std::move(expectedHash)),
      checkHash(checkHash),
      givenSize_(expectedSize) {
  // The parameter hides the member of the same name, hence `this->`. The member is a running total
  // that progress changes, while `givenSize_` keeps the caller's figure for checking the finished
  // file.
  this->expectedSize = expectedSize;
}

// Copying is written out by hand because the state has to be loaded from the other object. A new
// field must be added here and in the assignment below.
Downloadable::Downloadable(const Downloadable& other)
    : state(other.state.load()),
      url(other.url),
      target(other.target),
      displayName(other.displayName),
      expectedSize(other.expectedSize),
      received(other.received),
      expectedHash(other.expectedHash),
      checkHash(other.checkHash),
      keepUntilReplaced(other.keepUntilReplaced),
      givenSize_(other.givenSize_) {}

Downloadable& Downloadable::operator=(const Downloadable& other) {
  state = other.state.load();
  url = other.url;
  target = other.target;
  displayName = other.displayName;
  expectedSize = other.expectedSize;
  received = other.received;
  expectedHash = other.expectedHash;
  checkHash = other.checkHash;
  keepUntilReplaced = other.keepUntilReplaced;
  givenSize_ = other.givenSize_;
  return *this;
}

Downloadable::~Downloadable() = default;

// Gives the expected hash in normalized form, or none if there is no usable one. It can block,
// since get() waits for a hash that is still on its way.
boost::optional<std::string> Downloadable::UsableHash(
    const std::function<void(LogEntry)>& log) const {
  if (!expectedHash.valid())
    return boost::none;
  boost::optional<std::string> given;
  try {
    given = expectedHash.get();
  } catch (...) {
    given = boost::none;  // a hash that never came is no hash
  }
  if (!given)
    return boost::none;
  boost::optional<std::string> usable = NormalizeSHA1(*given);
  if (!usable && log) {
    log(LogEntry(LogEntry::LEVEL_WARN,
                 "Expected SHA-1 hash \"" + *given + "\" of " +
                     target.string() +
                     " is not 40 hexadecimal digits; ignoring it"));
  }
  return usable;
}

// None means only that no error arose, not that the file is usable: the state becomes READY only
// if the file passed or nothing was known to check it against. `log` must hold a function, as it
// is called without a test.
boost::optional<LaunchError> Downloadable::Prepare(
    std::function<void(LogEntry)> log) {
  state = DownloadableState::CHECKING;
  boost::system::error_code ec;
  fs::file_status status = fs::status(target, ec);
  // Tested before `ec`, because Boost can set the error code for a missing path as well, and a
  // missing file is a normal result here.
  if (status.type() == fs::file_not_found) {
    state = DownloadableState::MISSING;
    return boost::none;
  }
  if (ec) {
    log(LogEntry(LogEntry::LEVEL_WARN,
                 "Couldn't access local file " + target.string()));
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
        .WithFile(target)
        .WithError(ec)
        .WithURL(url);
  }
  // The status follows symbolic links, so a link to a regular file is accepted and a directory is
  // not.
  if (status.type() != fs::regular_file) {
    log(LogEntry(LogEntry::LEVEL_ERROR,
                 "Local file " + target.string() + " isn't a valid file"));
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
        .WithFile(target)
        .WithURL(url);
  }

  uintmax_t size = fs::file_size(target, ec);
  if (ec) {
    log(LogEntry(LogEntry::LEVEL_ERROR,
                 "Local file " + target.string() + " has unknown filesize"));
    received = boost::none;
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
        .WithFile(target)
        .WithError(ec)
        .WithURL(url);
  }
  received = static_cast<unsigned long long>(size);

  // A usable hash settles the matter and the size is not compared. Without one, the check falls
  // through to the size.
  if (checkHash) {
    boost::optional<std::string> expected = UsableHash(log);
    if (expected) {
      // A file that cannot be read (no descriptor left, an I/O error) is not
      // a file with another hash: it is kept, and the failure reported.
      std::ifstream stream(target.string(), std::ios::in | std::ios::binary);
      SHA1 hasher;
      if (stream)
        hasher.update(stream);
      // Only bad() is tested after the read, because reaching the end of a file can set failbit
      // without any I/O error.
      if (!stream.is_open() || stream.bad()) {
        // Fetched before logging, since calls made by the logger could replace the last error.
        const boost::system::error_code error = GetLastErrorCode();
        log(LogEntry(LogEntry::LEVEL_ERROR,
                     "Couldn't read local file " + target.string()));
        received = boost::none;
        return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
            .WithFile(target)
            .WithError(error)
            .WithURL(url);
      }
      std::string actual = hasher.final();
      if (actual == *expected) {
        state = DownloadableState::READY;
        return boost::none;
      }
      log(LogEntry(LogEntry::LEVEL_WARN,
                   "Local file " + target.string() +
                       " has wrong SHA-1 hash, expected " + *expected +
                       " but was " + actual));
      return DeleteLocalFile(
          log, "File hash should be " + *expected + " but was " + actual);
    }
  }
  // Loaded once, so that the comparison and the messages use the same number. An expected size of
  // 0 is still a size: a file of 3 bytes fails against it, whereas none skips the check.
  boost::optional<unsigned long long> expected = expectedSize.Load();
  if (expected) {
    if (*expected == size) {
      state = DownloadableState::READY;
      return boost::none;
    }
    std::string want = std::to_string(*expected);
    std::string have = std::to_string(size);
    log(LogEntry(LogEntry::LEVEL_WARN, "Local file " + target.string() +
                                           " has wrong filesize, expected " +
                                           want + " but was " + have));
    return DeleteLocalFile(log,
                           "Filesize should be " + want + " but was " + have);
  }
  log(LogEntry(LogEntry::LEVEL_WARN,
               "Have local file " + target.string() +
                   " but don't know what size or hash it should be. Have to "
                   "assume it's good."));
  state = DownloadableState::READY;
  return boost::none;
}

// Discards a file that failed its check. None means the caller may go on to download; `details` is
// used only when the deletion fails.
boost::optional<LaunchError> Downloadable::DeleteLocalFile(
    const std::function<void(LogEntry)>& log,
    const std::string& details) {
  if (keepUntilReplaced) {
    log(LogEntry(LogEntry::LEVEL_INFO, "Keeping Local file " + target.string() +
                                           " until a download replaces it"));
    received = boost::none;  // none of its bytes count
    return boost::none;
  }
  boost::system::error_code ec;
  // A file that has vanished in the meantime sets no error, so it counts as deleted.
  fs::remove(target, ec);
  if (ec) {
    log(LogEntry(
        LogEntry::LEVEL_ERROR,
        "Couldn't delete Local file " + target.string() + ": " + ec.message()));
    return LaunchError(LaunchErrors::CANT_DELETE_CORRUPT_FILE)
        .WithFile(target)
        .WithError(ec)
        .WithURL(url)
        .WithDetails(details);
  }
  log(LogEntry(LogEntry::LEVEL_INFO, "Deleted Local file " + target.string()));
  received = boost::none;
  return boost::none;
}

// This object must stay alive until the future is ready, because the request works on it through a
// plain pointer.
boost::future<boost::optional<LaunchError>> Downloadable::Download(
    std::function<void(LogEntry)> log) {
  return StartDownload(std::move(log), nullptr);
}

// static
boost::optional<LaunchError> Downloadable::DownloadInTurn(
    const std::vector<std::shared_ptr<Downloadable>>& files,
    std::function<void(LogEntry)> log,
    std::function<void(const std::shared_ptr<Downloadable>&)> onStart,
    std::function<void(const std::shared_ptr<Downloadable>&)> onDone) {
  auto turns = std::make_shared<Turns>(files, std::move(log),
                                       std::move(onStart), std::move(onDone));
  turns->Next();
  return turns->Wait();
}

boost::future<boost::optional<LaunchError>> Downloadable::StartDownload(
    std::function<void(LogEntry)> log,
    std::function<void(const boost::optional<LaunchError>&)> then) {
  state = DownloadableState::DOWNLOADING;
  auto outcome = std::make_shared<DownloadOutcome>(url, target, displayName,
                                                   std::move(then));
  // Taken before the task is posted, while this function still holds the outcome.
  boost::future<boost::optional<LaunchError>> future = outcome->GetFuture();

  // What the file must match before it replaces the target: the size and
  // hash as given, not the totals that answers reported since.
  boost::optional<unsigned long long> wantedSize = givenSize_;
  boost::optional<std::string> wantedHash;
  // If checking is not demanded, a hash is used only when it has already arrived; otherwise
  // UsableHash may wait for it.
  if (checkHash || (expectedHash.valid() && expectedHash.is_ready()))
    wantedHash = UsableHash(log);
  // Add needs set values, so both counts start at 0 if they have none. Deltas of 4096 and 1000
  // then make `received` 5096.
  if (!received)
    received = 0;
  if (!expectedSize)
    expectedSize = 0;

  Downloadable* self = this;
  PostVoidCefTask(TID_IO, [self, outcome, log, wantedSize, wantedHash]() {
    CefRefPtr<CefRequest> request = CefRequest::Create();
    request->SetURL(self->url);
    request->SetMethod("GET");

    // The callbacks touch `self` only until the outcome is fulfilled: the
    // caller may release it as soon as the future is ready.
    auto onError = [self, outcome, log](CefRefPtr<FileDownloadClient>,
                                        LaunchError error) {
      if (log) {
        log(LogEntry(LogEntry::LEVEL_ERROR, "Unable to download " + self->url +
                                                " to " + Quoted(self->target)));
      }
      outcome->Fulfil(std::move(error));
    };
    auto onProgress = [self](CefRefPtr<FileDownloadClient>,
                             int64_t receivedDelta, int64_t totalDelta) {
      // Deltas may be negative: a total of 1000 with a delta of -200 becomes 800.
      self->received.Add(receivedDelta);
      self->expectedSize.Add(totalDelta);
    };
    auto onComplete = [self, outcome, log](CefRefPtr<FileDownloadClient>) {
      if (log) {
        log(LogEntry(LogEntry::LEVEL_INFO, "Successfully downloaded " +
                                               self->url + " to " +
                                               Quoted(self->target)));
      }
      outcome->Fulfil(boost::none);
    };
    // The client keeps the callbacks and they keep the outcome, so a client released without
    // calling them triggers the failure in the outcome's destructor.
    CefRefPtr<FileDownloadClient> client(new FileDownloadClient(
        onComplete, onProgress, onError, self->displayName, self->target,
        self->expectedSize.get(), wantedSize, wantedHash));
    CefRefPtr<CefURLRequest> started =
        CefURLRequest::Create(request, client, nullptr);
    if (started) {
      // Small files are many: creating the temporary file while the request
      // travels takes that cost off each download's critical path.
      client->OpenEarly(started);
    } else {
      // Nothing will ever call the client: an unusable URL.
      if (log) {
        log(LogEntry(LogEntry::LEVEL_ERROR, "Unable to download " + self->url +
                                                " to " + Quoted(self->target)));
      }
      // The message is built from `self` before Fulfil runs, after which the caller may release
      // it.
      outcome->Fulfil(outcome->StartError("Couldn't start a request for \"" +
                                          self->url + "\""));
    }
  });
  return future;
}

// Sets the state and nothing else; the outcome of a started request still arrives through its
// future or callback.
void Downloadable::Cancel() {
  state = DownloadableState::CANCELLED;
}
