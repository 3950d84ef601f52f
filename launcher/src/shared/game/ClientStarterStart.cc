// The client starter's start: the pipeline thread and its phases in order,
// the switch of the game output to XML, and the progress tick that the
// download and the extraction phase share.

#include <cstdint>
#include <exception>
#include <sstream>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/filesystem/operations.hpp>

#include "include/base/cef_logging.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/Process.h"
#include "shared/io/Downloadable.h"

namespace fs = boost::filesystem;

namespace {

// What the page's dictionaries carry: the low 32 bits of a 64-bit count.
int Low32(unsigned long long value) {
  // The cast to uint32_t keeps the value modulo 2^32, and the cast to int then reads those bits as
  // signed. A count of 5 GiB arrives as 1073741824 and one of 3 GiB as -1073741824, so the
  // receiver has to undo the sign itself.
  return static_cast<int>(static_cast<uint32_t>(value));
}

}  // namespace

// Both flags are read and starting is set under one lock, so of two calls at the same moment only
// one can begin a pipeline. The pipeline itself runs on another thread through RunStart, and the
// caller gets its outcome from the future.
boost::future<GameStarter::StartResult> ClientStarter::Start() {
  LOG(INFO) << "Starting!";
  bool refused;
  bool alreadyStarted;
  {
    std::lock_guard<std::mutex> hold(stateMutex);
    alreadyStarted = started;
    refused = starting || started;
    if (!refused)
      starting = true;
  }
  // The thread's lambda holds this pointer, so the starter outlives the pipeline even if the
  // caller lets go of it.
  std::shared_ptr<ClientStarter> self = shared_from_this();
  try {
    if (refused) {
      // The page hears the outcome of the start that is under way or done;
      // a second pipeline must not run over the same fields.
      Log(LogEntry::LEVEL_WARN,
          alreadyStarted
              ? "Tessaline client " + versionId + " has already been started."
              : "Tessaline client " + versionId + " is already being started.");
      return boost::async(boost::launch::async, [] { return StartResult(); });
    }
    return boost::async(boost::launch::async,
                        [self] { return self->RunStart(); });
  } catch (const std::exception& e) {
    // Only the call that set starting may clear it. A refused call that throws here must leave the
    // flag of the start under way alone.
    if (!refused) {
      {
        std::lock_guard<std::mutex> hold(stateMutex);
        starting = false;
      }
      Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
               .WithDetails(std::string("Couldn't begin the start: ") +
                            e.what()));
    }
    return boost::make_ready_future(StartResult());
  }
}

// Turns the pipeline's outcome into one of two results: a complete pair, or an empty one after a
// failure. Exceptions end here as reported errors, so the future doesn't carry them.
GameStarter::StartResult ClientStarter::RunStart() {
  bool ready;
  {
    std::unique_lock<std::mutex> hold(stateMutex);
    // The predicate covers a preparation that ended before this wait as well as spurious wake-ups.
    // RunPreparation changes the value under the same mutex before it notifies, so the change
    // can't slip in between test and wait.
    stateChanged.wait(hold,
                      [this] { return preparation != Preparation::kRunning; });
    ready = preparation == Preparation::kReady;
  }
  StartResult result;
  if (!ready) {
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
             .WithDetails("The game instance isn't prepared; it can't start"));
  } else {
    try {
      result = RunPipeline();
    } catch (const std::exception& e) {
      Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
               .WithDetails(std::string("Starting the game instance: ") +
                            e.what()));
      result = StartResult();
    } catch (...) {
      Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
               .WithDetails("Starting the game instance"));
      result = StartResult();
    }
  }
  // A pair with one half missing counts as a failure too. The cleanup comes before starting is
  // cleared below, because from then on a new start may set nativesDir for itself.
  if (!result.first || !result.second) {
    result = StartResult();
    RemoveNativesDir();
  }
  {
    // Both flags change under one lock. After a failure both are false and Start may be called
    // again; after a success started stays true and later calls are refused.
    std::lock_guard<std::mutex> hold(stateMutex);
    starting = false;
    started = result.first != nullptr;
  }
  return result;
}

GameStarter::StartResult ClientStarter::RunPipeline() {
  // A start tried again counts its bytes anew.
  completedBytes = 0;
  // A tick adds the current file's received bytes to completedBytes, so a count left from an
  // earlier attempt would make the progress begin too high.
  for (const std::shared_ptr<Downloadable>& download : downloads)
    download->received = boost::none;
  nativesDir.clear();

  if (!DownloadFiles())
    return StartResult();
  if (!ExtractLibraries())
    return StartResult();
  ConfigureLogging();
  if (!InstallVersion())
    return StartResult();
  return StartGame();
}

bool ClientStarter::ConfigureLogging() {
  if (loggerConfig)
    callbacks->SetXMLLogging();
  return true;
}

void ClientStarter::ProgressTick(
    const boost::system::error_code& error,
    std::shared_ptr<ProgressPhase> phase,
    const char* timerDetails,
    std::function<CefRefPtr<CefDictionaryValue>()> progress) const {
  if (error == boost::asio::error::operation_aborted)
    return;
  if (error) {
    phase->failed = true;
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
             .WithError(error)
             .WithDetails(timerDetails));
    phase->loop.stop();
    return;
  }
  callbacks->OnProgress(progress());

  std::shared_ptr<const ClientStarter> self = shared_from_this();
  ProgressPhase::ScheduleTick(
      phase, progressPeriod,
      [self, phase, timerDetails,
       progress](const boost::system::error_code& next) {
        self->ProgressTick(next, phase, timerDetails, progress);
      });
}

CefRefPtr<CefDictionaryValue> ClientStarter::ProgressDictionary(
    const std::string& status,
    unsigned long long current,
    const std::string& filename) const {
  CefRefPtr<CefDictionaryValue> progress = CefDictionaryValue::Create();
  progress->SetString("versionId", versionId);
  progress->SetString("javaVersion", "1.8.0_25");
  progress->SetString("status", status);
  // A fraction, not a number out of a hundred: 50 of 200 bytes give 0.25. It is computed from the
  // full counts, before Low32 cuts them.
  progress->SetDouble("percent", static_cast<double>(current) /
                                     static_cast<double>(totalBytes));
  progress->SetInt("currentBytes", Low32(current));
  progress->SetInt("totalBytes", Low32(totalBytes));
  progress->SetString("currentFilename", filename);
  return progress;
}

void ClientStarter::RemoveNativesDir() {
  // An empty path means that there is no folder to remove. The path is cleared below even when the
  // removal fails, so a second call does nothing.
  if (nativesDir.empty())
    return;
  boost::system::error_code ec;
  fs::remove_all(nativesDir, ec);
  if (ec) {
    std::ostringstream line;
    line << "Couldn't remove " << nativesDir << ": " << ec.message();
    Log(LogEntry::LEVEL_ERROR, line.str());
  }
  nativesDir.clear();
}
