// The client starter's preparation: its worker thread, the asset index, the
// local check of every file on a bounded pool of threads, the version files
// and the "ready" report.

#include <algorithm>
#include <atomic>
#include <exception>
#include <sstream>
#include <utility>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include "include/base/cef_logging.h"
#include "shared/LauncherSettings.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/VersionText.h"
#include "shared/io/Downloadable.h"
#include "shared/io/LogText.h"
#include "shared/io/SHA1.h"

namespace fs = boost::filesystem;

namespace {

// File checks hash large jars and stat many small assets: a small multiple
// of the cores keeps both the processors and the disk busy.
size_t CheckThreadCount(size_t checks) {
  size_t cores = std::max(1u, boost::thread::hardware_concurrency());
  size_t threads = std::min<size_t>(64, std::max<size_t>(2, 2 * cores));
  return std::min(threads, checks);
}

}  // namespace

void ClientStarter::Prepare() {
  {
    std::lock_guard<std::mutex> hold(stateMutex);
    if (preparation != Preparation::kNotStarted) {
      LOG(WARNING) << "Preparation of " << CutForLog(versionId)
                   << " was already begun";
      return;
    }
    preparation = Preparation::kRunning;
  }
  std::shared_ptr<ClientStarter> self = shared_from_this();
  try {
    boost::thread worker([self] { self->RunPreparation(); });
    worker.detach();
  } catch (const std::exception& e) {
    // No thread: the instance can never become ready. Say so instead of
    // leaving the page waiting.
    {
      std::lock_guard<std::mutex> hold(stateMutex);
      preparation = Preparation::kFailed;
    }
    stateChanged.notify_all();
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
             .WithDetails(std::string("Couldn't start the preparation: ") +
                          e.what()));
  }
}

void ClientStarter::RunPreparation() {
  bool ready = false;
  try {
    ready = PrepareSteps();
  } catch (const std::exception& e) {
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
             .WithDetails(std::string("Preparing the game instance: ") +
                          e.what()));
  } catch (...) {
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
             .WithDetails("Preparing the game instance"));
  }
  {
    std::lock_guard<std::mutex> hold(stateMutex);
    preparation = ready ? Preparation::kReady : Preparation::kFailed;
  }
  stateChanged.notify_all();
}

bool ClientStarter::PrepareSteps() {
  Log(LogEntry::LEVEL_INFO,
      "Preparing to launch tessaline client for " + versionId);
  std::function<void(LogEntry)> log = LogCallback();

  bool good = FetchAssetIndex(log);
  if (boost::optional<LaunchError> error = assetIndex->Parse(assetsDir)) {
    Fail(*error);
    return false;
  }
  if (!good)
    return false;

  std::string assetsURL = LauncherSettings::GetAssetsServerURL();
  for (const std::shared_ptr<AssetObject>& object : assetIndex->objects) {
    std::string name = object->names.empty()
                           ? object->hash
                           : object->names.front().filename().string();
    downloads.push_back(std::make_shared<Downloadable>(
        assetsURL + object->path.generic_string(),
        assetsDir / "objects" / object->path, name, object->size,
        boost::make_ready_future(boost::optional<std::string>(object->hash))
            .share(),
        false));
  }

  std::vector<LaunchError> errors = CheckDownloads(log);
  if (!errors.empty()) {
    callbacks->OnFailed(errors);
    return false;
  }

  if (!CheckInstallation())
    return false;

  // Present and total count the same size of each file, so that neither
  // can outgrow the other: a file without an expected size counts with the
  // size found on disk, and a file that is there counts whole.
  unsigned long long total = 0;
  unsigned long long present = 0;
  for (const std::shared_ptr<Downloadable>& download : downloads) {
    const unsigned long long size =
        download->expectedSize.value_or(download->received.value_or(0));
    total += size;
    if (download->state == DownloadableState::READY)
      present += size;
  }
  totalBytes = total - present;
  for (const auto& native : natives)
    totalBytes += native.second->expectedSize.value_or(0);

  downloads.erase(
      std::remove_if(downloads.begin(), downloads.end(),
                     [](const std::shared_ptr<Downloadable>& download) {
                       return download->state == DownloadableState::READY;
                     }),
      downloads.end());

  if (total == present) {
    Log(LogEntry::LEVEL_INFO,
        "Tessaline client " + versionId + " is ready to start.");
  } else {
    Log(LogEntry::LEVEL_INFO, "Tessaline client " + versionId + " requires " +
                                  std::to_string(total - present) +
                                  " bytes to download.");
  }
  callbacks->OnReady(token, present, total);
  return true;
}

bool ClientStarter::FetchAssetIndex(const std::function<void(LogEntry)>& log) {
  fs::path target = assetsDir / assetIndex->GetFile();
  auto index = std::make_shared<Downloadable>(
      assetIndex->GetURL(), target, target.filename().string(),
      assetIndex->size,
      boost::make_ready_future(
          boost::optional<std::string>(assetIndex->GetExpectedSHA1()))
          .share(),
      true);

  // The local check of a Downloadable deletes a wrong file; the index is
  // judged the same way but kept until a new copy has replaced it, so a
  // failed fetch loses nothing.
  bool good = true;
  bool ready = false;
  boost::system::error_code ec;
  fs::file_status status = fs::status(target, ec);
  if (status.type() == fs::file_not_found) {
    // Fetched below.
  } else if (ec) {
    log(LogEntry(LogEntry::LEVEL_WARN,
                 "Couldn't access local file " + target.string()));
    Fail(LaunchError(LaunchErrors::CANT_ACCESS_FILE)
             .WithFile(target)
             .WithError(ec)
             .WithURL(index->url));
    good = false;
  } else if (status.type() != fs::regular_file) {
    log(LogEntry(LogEntry::LEVEL_ERROR,
                 "Local file " + target.string() + " isn't a valid file"));
    Fail(LaunchError(LaunchErrors::CANT_ACCESS_FILE)
             .WithFile(target)
             .WithURL(index->url));
    good = false;
  } else if (assetIndex->sha1) {
    std::string actual = SHA1::from_file(target);
    ready = actual == *assetIndex->sha1;
    if (!ready) {
      log(LogEntry(LogEntry::LEVEL_WARN,
                   "Local file " + target.string() +
                       " has wrong SHA-1 hash, expected " + *assetIndex->sha1 +
                       " but was " + actual + "; fetching it again"));
    }
  } else if (assetIndex->size) {
    uintmax_t size = fs::file_size(target, ec);
    ready = !ec && size == *assetIndex->size;
    if (!ready) {
      log(LogEntry(LogEntry::LEVEL_WARN, "Local file " + target.string() +
                                             " has wrong filesize; fetching "
                                             "it again"));
    }
  } else {
    log(LogEntry(LogEntry::LEVEL_WARN,
                 "Have local file " + target.string() +
                     " but don't know what size or hash it should be. Have to "
                     "assume it's good."));
    ready = true;
  }

  if (!ready) {
    if (boost::optional<LaunchError> error = index->Download(log).get()) {
      Fail(*error);
      good = false;
    }
  }
  return good;
}

std::vector<LaunchError> ClientStarter::CheckDownloads(
    const std::function<void(LogEntry)>& log) {
  const size_t count = downloads.size();
  std::vector<boost::optional<LaunchError>> results(count);
  std::atomic<size_t> next(0);
  // Each check takes the next unchecked entry until none is left; every
  // result slot is written by one thread and read after all have ended.
  auto runChecks = [this, &results, &next, &log, count] {
    for (size_t i = next++; i < count; i = next++) {
      const std::shared_ptr<Downloadable>& download = downloads[i];
      try {
        results[i] = download->Prepare(log);
      } catch (const std::exception& e) {
        results[i] = LaunchError(LaunchErrors::CANT_ACCESS_FILE)
                         .WithFile(download->target)
                         .WithURL(download->url)
                         .WithDetails(e.what());
      } catch (...) {
        results[i] = LaunchError(LaunchErrors::CANT_ACCESS_FILE)
                         .WithFile(download->target)
                         .WithURL(download->url);
      }
    }
  };

  std::vector<boost::thread> pool;
  const size_t threads = CheckThreadCount(count);
  for (size_t i = 0; i < threads; ++i) {
    try {
      pool.emplace_back(runChecks);
    } catch (const std::exception& e) {
      // Fewer threads only make the checks slower; this one takes part too.
      Log(LogEntry::LEVEL_WARN,
          std::string("Couldn't start a file check thread: ") + e.what());
      break;
    }
  }
  runChecks();
  for (boost::thread& thread : pool)
    thread.join();

  std::vector<LaunchError> errors;
  for (boost::optional<LaunchError>& result : results) {
    if (result)
      errors.push_back(std::move(*result));
  }
  return errors;
}

bool ClientStarter::CheckInstallation() {
  std::map<std::string, std::string> pending;
  pending.swap(installs);
  for (auto& entry : pending) {
    const std::string& id = entry.first;
    if (boost::optional<LaunchError> error = CheckVersionId(id)) {
      Fail(*error);
      return false;
    }
    fs::path file = versionsDir / VersionText::VersionFile(id, ".json");
    std::string what =
        "Local installation of " + id + " (" + file.string() + ")";
    boost::system::error_code ec;
    fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_not_found) {
      installs.insert(std::move(entry));
      continue;
    }
    if (ec) {
      Log(LogEntry::LEVEL_ERROR,
          "Couldn't check " + what + ": " + ec.message());
      Fail(LaunchError(LaunchErrors::CANT_ACCESS_FILE)
               .WithFile(file)
               .WithError(ec));
      return false;
    }
    if (status.type() != fs::regular_file) {
      Log(LogEntry::LEVEL_ERROR, what + " isn't a valid file.");
      Fail(LaunchError(LaunchErrors::CANT_ACCESS_FILE)
               .WithFile(file)
               .WithError(ec));
      return false;
    }
    std::string expected = SHA1::from_string(entry.second);
    std::string actual = SHA1::from_file(file);
    if (expected == actual)
      continue;
    // Kept until the start's install replaces it in one rename, so the
    // launcher never lists the version without its file.
    Log(LogEntry::LEVEL_WARN,
        what + " has wrong hash; expected " + expected + " but got " + actual);
    installs.insert(std::move(entry));
  }
  return true;
}
