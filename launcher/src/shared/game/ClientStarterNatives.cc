// The client starter's extraction phase: a fresh natives folder, and the
// native libraries' jars unpacked into it with "extracting" progress.

#include <memory>

#include <boost/filesystem/operations.hpp>

#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/NativesJar.h"
#include "shared/io/Downloadable.h"
#include "shared/io/PrivateFolder.h"

namespace fs = boost::filesystem;

bool ClientStarter::ExtractLibraries() {
  if (natives.empty())
    return true;
  auto phase = std::make_shared<ProgressPhase>();
  auto current = std::make_shared<CurrentName>();
  current->Set(natives.front().first.path.filename().string());

  std::shared_ptr<ClientStarter> self = shared_from_this();
  auto work = [self, phase, current] {
    auto dir = std::make_shared<fs::path>();
    if (boost::optional<LaunchError> error = self->CreateTempDir(dir)) {
      phase->failed = true;
      self->Fail(*error);
      return;
    }
    // Read by the pipeline thread only after this worker has ended.
    self->nativesDir = *dir;
    self->callbacks->RemoveOnFinish(*dir);
    for (const auto& native : self->natives) {
      current->Set(native.first.path.filename().string());
      if (boost::optional<LaunchError> error =
              self->ExtractLibrary(native.first, *dir)) {
        phase->failed = true;
        self->Fail(*error);
        return;
      }
      self->completedBytes += native.second->expectedSize.value_or(0);
    }
  };
  return ProgressPhase::Run(
      phase,
      [this, phase, current] {
        UpdateExtractProgress(boost::system::error_code(), phase, current);
      },
      work, FailFunction(), "Extracting the native libraries");
}

void ClientStarter::UpdateExtractProgress(
    const boost::system::error_code& error,
    std::shared_ptr<ProgressPhase> phase,
    std::shared_ptr<CurrentName> current) const {
  std::shared_ptr<const ClientStarter> self = shared_from_this();
  ProgressTick(error, phase, "Performing extract progress callback",
               [self, current] {
                 return self->ProgressDictionary(
                     "extracting", self->completedBytes, current->Get());
               });
}

boost::optional<LaunchError> ClientStarter::CreateTempDir(
    std::shared_ptr<fs::path> out) const {
  // Below the work directory, not the shared temporary folder: private to
  // this user, and on the same file system as the game.
  boost::system::error_code ec = MakePrivateFolder(nativesRoot);
  if (ec) {
    return LaunchError(LaunchErrors::CANT_CREATE_TEMP_DIR)
        .WithFile(nativesRoot)
        .WithError(ec);
  }
  fs::path name = fs::unique_path("%%%%-%%%%-%%%%-%%%%", ec);
  if (ec) {
    return LaunchError(LaunchErrors::CANT_CREATE_TEMP_DIR)
        .WithFile(nativesRoot)
        .WithError(ec);
  }
  fs::path dir = nativesRoot / name;
  ec = CreateFolder(dir);
  if (!ec)
    fs::permissions(dir, fs::owner_all, ec);
  if (ec) {
    return LaunchError(LaunchErrors::CANT_CREATE_TEMP_DIR)
        .WithFile(dir)
        .WithError(ec);
  }
  *out = dir;
  return boost::none;
}

boost::optional<LaunchError> ClientStarter::ExtractLibrary(
    const GameLibrary& library,
    const fs::path& destination) const {
  return NativesJar::Extract(librariesDir / library.path, library, destination);
}
