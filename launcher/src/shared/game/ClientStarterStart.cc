// The client starter's start: the pipeline thread, the download phase with
// its progress ticks, and the progress mechanism the extraction phase shares.

#include <cstdint>
#include <exception>
#include <sstream>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include "include/base/cef_logging.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/Process.h"
#include "shared/io/Downloadable.h"

namespace fs = boost::filesystem;

namespace {

// What the page's dictionaries carry: the low 32 bits of a 64-bit count.
int Low32(unsigned long long value) {
  return static_cast<int>(static_cast<uint32_t>(value));
}

}  // namespace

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

GameStarter::StartResult ClientStarter::RunStart() {
  bool ready;
  {
    std::unique_lock<std::mutex> hold(stateMutex);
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
  if (!result.first || !result.second) {
    result = StartResult();
    RemoveNativesDir();
  }
  {
    std::lock_guard<std::mutex> hold(stateMutex);
    starting = false;
    started = result.first != nullptr;
  }
  return result;
}

GameStarter::StartResult ClientStarter::RunPipeline() {
  // A start tried again counts its bytes anew.
  completedBytes = 0;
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

bool ClientStarter::DownloadFiles() {
  if (downloads.empty())
    return true;
  auto phase = std::make_shared<ProgressPhase>();
  auto current = std::make_shared<CurrentFile>();
  current->file = downloads.front();

  std::shared_ptr<ClientStarter> self = shared_from_this();
  std::vector<std::shared_ptr<Downloadable>> files = downloads;
  std::function<void(LogEntry)> log = LogCallback();
  auto work = [self, phase, current, files, log] {
    // One file after another, each started on the IO thread as soon as the
    // one before has landed; the tick reads the slot meanwhile.
    boost::optional<LaunchError> error = Downloadable::DownloadInTurn(
        files, log,
        [current](const std::shared_ptr<Downloadable>& file) {
          std::lock_guard<std::mutex> hold(current->mutex);
          current->file = file;
        },
        [self](const std::shared_ptr<Downloadable>& file) {
          self->completedBytes += file->received.value_or(0);
        });
    if (error) {
      phase->failed = true;
      self->Fail(*error);
    }
  };
  return RunProgressPhase(
      phase,
      [this, phase, current] {
        UpdateDownloadProgress(boost::system::error_code(), phase, current);
      },
      work, "Downloading the game files");
}

void ClientStarter::UpdateDownloadProgress(
    const boost::system::error_code& error,
    std::shared_ptr<ProgressPhase> phase,
    std::shared_ptr<CurrentFile> current) const {
  if (error == boost::asio::error::operation_aborted)
    return;
  if (error) {
    ReportTimerError(error, *phase, "Performing download progress callback");
    return;
  }
  std::shared_ptr<Downloadable> file;
  {
    std::lock_guard<std::mutex> hold(current->mutex);
    file = current->file;
  }
  unsigned long long bytes =
      completedBytes + (file ? file->received.value_or(0) : 0);
  callbacks->OnProgress(
      ProgressDictionary("downloading", bytes, file ? file->displayName : ""));

  phase->timer.expires_from_now(progressPeriod);
  std::shared_ptr<const ClientStarter> self = shared_from_this();
  phase->timer.async_wait(
      [self, phase, current](const boost::system::error_code& next) {
        self->UpdateDownloadProgress(next, phase, current);
      });
}

bool ClientStarter::ConfigureLogging() {
  if (loggerConfig)
    callbacks->SetXMLLogging();
  return true;
}

bool ClientStarter::RunProgressPhase(std::shared_ptr<ProgressPhase> phase,
                                     std::function<void()> firstTick,
                                     std::function<void()> work,
                                     const std::string& what) {
  firstTick();

  std::shared_ptr<ClientStarter> self = shared_from_this();
  boost::thread worker;
  try {
    worker = boost::thread([self, phase, work, what] {
      try {
        work();
      } catch (const std::exception& e) {
        phase->failed = true;
        self->Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
                       .WithDetails(what + ": " + e.what()));
      } catch (...) {
        phase->failed = true;
        self->Fail(LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(what));
      }
      EndPhase(phase);
    });
  } catch (const std::exception& e) {
    phase->failed = true;
    Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
             .WithDetails(what +
                          ": couldn't start a worker thread: " + e.what()));
  }

  std::exception_ptr loopError;
  if (worker.joinable()) {
    try {
      phase->loop.run();
    } catch (...) {
      loopError = std::current_exception();
      phase->failed = true;
    }
    // The worker goes on after a failing tick; a start tried again must not
    // meet it, so the phase ends only with it.
    worker.join();
  }

  // Run what is left (the cancelled tick, an end posted after a stop), so
  // that no handler keeps the phase alive.
  boost::system::error_code ignored;
  phase->timer.cancel(ignored);
  do {
    phase->loop.restart();
  } while (phase->loop.poll(ignored) > 0);

  if (loopError)
    std::rethrow_exception(loopError);
  return !phase->failed;
}

// static
void ClientStarter::EndPhase(std::shared_ptr<ProgressPhase> phase) {
  phase->loop.post([phase] {
    boost::system::error_code ignored;
    phase->timer.cancel(ignored);
    phase->loop.stop();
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
  progress->SetDouble("percent", static_cast<double>(current) /
                                     static_cast<double>(totalBytes));
  progress->SetInt("currentBytes", Low32(current));
  progress->SetInt("totalBytes", Low32(totalBytes));
  progress->SetString("currentFilename", filename);
  return progress;
}

void ClientStarter::ReportTimerError(const boost::system::error_code& error,
                                     ProgressPhase& phase,
                                     const std::string& details) const {
  phase.failed = true;
  Fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
           .WithError(error)
           .WithDetails(details));
  phase.loop.stop();
}

void ClientStarter::RemoveNativesDir() {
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
