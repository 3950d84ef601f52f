// The client starter's download phase: the files still missing after the
// preparation, one after another, with "downloading" progress.

#include <memory>
#include <vector>

#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/io/Downloadable.h"

bool ClientStarter::DownloadFiles() {
  if (downloads.empty())
    return true;
  auto phase = std::make_shared<ProgressPhase>();
  auto current = std::make_shared<CurrentFile>();
  current->Set(downloads.front());

  std::shared_ptr<ClientStarter> self = shared_from_this();
  std::vector<std::shared_ptr<Downloadable>> files = downloads;
  std::function<void(LogEntry)> log = LogCallback();
  auto work = [self, phase, current, files, log] {
    // One file after another, each started on the IO thread as soon as the
    // one before has landed; the tick reads the slot meanwhile.
    boost::optional<LaunchError> error = Downloadable::DownloadInTurn(
        files, log,
        [current](const std::shared_ptr<Downloadable>& file) {
          current->Set(file);
        },
        [self](const std::shared_ptr<Downloadable>& file) {
          self->completedBytes += file->received.value_or(0);
        });
    if (error) {
      phase->failed = true;
      self->Fail(*error);
    }
  };
  return ProgressPhase::Run(
      phase,
      [this, phase, current] {
        UpdateDownloadProgress(boost::system::error_code(), phase, current);
      },
      work, FailFunction(), "Downloading the game files");
}

void ClientStarter::UpdateDownloadProgress(
    const boost::system::error_code& error,
    std::shared_ptr<ProgressPhase> phase,
    std::shared_ptr<CurrentFile> current) const {
  std::shared_ptr<const ClientStarter> self = shared_from_this();
  ProgressTick(
      error, phase, "Performing download progress callback", [self, current] {
        const std::shared_ptr<Downloadable> file = current->Get();
        return self->ProgressDictionary(
            "downloading",
            self->completedBytes + (file ? file->received.value_or(0) : 0),
            file ? file->displayName : "");
      });
}
