// The client starter's extraction phase: a fresh natives folder, and the
// native libraries' jars unpacked into it with "extracting" progress.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <boost/algorithm/string/split.hpp>
#include <boost/asio/error.hpp>
#include <boost/filesystem/operations.hpp>

#include "include/cef_stream.h"
#include "include/cef_zip_reader.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/io/Downloadable.h"
#include "shared/io/PrivateFolder.h"

namespace fs = boost::filesystem;

namespace {

// How much of an entry is in memory at once.
constexpr size_t kExtractChunk = 256 * 1024;

// Accepted when the folder was created, or when creation reported no error
// and the path is a directory now.
boost::system::error_code CreateFolder(const fs::path& dir) {
  boost::system::error_code ec;
  bool created = fs::create_directories(dir, ec);
  if (ec)
    return ec;
  if (!created && !fs::is_directory(dir, ec)) {
    return ec ? ec
              : boost::system::errc::make_error_code(
                    boost::system::errc::not_a_directory);
  }
  return boost::system::error_code();
}

// An entry whose name is absolute or steps up with ".." would land outside
// the natives folder.
bool LeavesFolder(const std::string& name) {
  if (name.empty() || name.front() == '/')
    return true;
  std::vector<std::string> parts;
  boost::algorithm::split(parts, name, [](char c) { return c == '/'; });
  return std::find(parts.begin(), parts.end(), "..") != parts.end();
}

// Streams the open entry of `reader` into `target` in chunks, never holding
// more than one chunk whatever size the archive claims. The entry counts as
// extracted only when exactly `size` bytes were read and the zip library,
// having read to its end, found its CRC right when it was closed; it is
// closed in every case.
boost::optional<LaunchError> CopyEntry(CefRefPtr<CefZipReader> reader,
                                       uint64_t size,
                                       const fs::path& jar,
                                       const fs::path& target) {
  CefRefPtr<CefStreamWriter> writer =
      CefStreamWriter::CreateForFile(target.string());
  if (!writer) {
    const boost::system::error_code error = GetLastErrorCode();
    reader->CloseFile();
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
        .WithFile(target)
        .WithError(error);
  }
  std::vector<char> chunk(kExtractChunk);
  uint64_t read = 0;
  bool readError = false;
  while (read < size) {
    const int got = reader->ReadFile(
        chunk.data(),
        static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - read)));
    if (got < 0)
      readError = true;
    if (got <= 0)
      break;
    // A short write (a full disk) must not pass for a library either.
    if (writer->Write(chunk.data(), 1, got) != static_cast<size_t>(got)) {
      const boost::system::error_code error = GetLastErrorCode();
      reader->CloseFile();
      return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
          .WithFile(target)
          .WithError(error);
    }
    read += static_cast<uint64_t>(got);
  }
  // Closing checks the CRC, but only of an entry read to its very end.
  const bool closed = reader->CloseFile();
  if (readError || read != size) {
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
        .WithFile(jar)
        .WithDetails("Couldn't read file");
  }
  if (!closed) {
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
        .WithFile(jar)
        .WithDetails("Couldn't close file");
  }
  if (writer->Flush() != 0) {
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
        .WithFile(target)
        .WithError(GetLastErrorCode());
  }
  return boost::none;
}

}  // namespace

bool ClientStarter::ExtractLibraries() {
  if (natives.empty())
    return true;
  auto phase = std::make_shared<ProgressPhase>();
  auto current = std::make_shared<CurrentName>();
  current->name = natives.front().first.path.filename().string();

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
      {
        std::lock_guard<std::mutex> hold(current->mutex);
        current->name = native.first.path.filename().string();
      }
      if (boost::optional<LaunchError> error =
              self->ExtractLibrary(native.first, *dir)) {
        phase->failed = true;
        self->Fail(*error);
        return;
      }
      self->completedBytes += native.second->expectedSize.value_or(0);
    }
  };
  return RunProgressPhase(
      phase,
      [this, phase, current] {
        UpdateExtractProgress(boost::system::error_code(), phase, current);
      },
      work, "Extracting the native libraries");
}

void ClientStarter::UpdateExtractProgress(
    const boost::system::error_code& error,
    std::shared_ptr<ProgressPhase> phase,
    std::shared_ptr<CurrentName> current) const {
  if (error == boost::asio::error::operation_aborted)
    return;
  if (error) {
    ReportTimerError(error, *phase, "Performing extract progress callback");
    return;
  }
  std::string name;
  {
    std::lock_guard<std::mutex> hold(current->mutex);
    name = current->name;
  }
  callbacks->OnProgress(ProgressDictionary("extracting", completedBytes, name));

  phase->timer.expires_from_now(progressPeriod);
  std::shared_ptr<const ClientStarter> self = shared_from_this();
  phase->timer.async_wait(
      [self, phase, current](const boost::system::error_code& next) {
        self->UpdateExtractProgress(next, phase, current);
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
  fs::path jar = librariesDir / library.path;
  CefRefPtr<CefStreamReader> stream =
      CefStreamReader::CreateForFile(jar.string());
  if (!stream) {
    return LaunchError(LaunchErrors::CANT_EXTRACT_NATIVES)
        .WithFile(jar)
        .WithError(GetLastErrorCode());
  }
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(stream);
  if (!reader)
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP).WithFile(jar);
  if (!reader->MoveToFirstFile()) {
    return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
        .WithFile(jar)
        .WithDetails("Couldn't move to first file");
  }

  do {
    std::string name = reader->GetFileName().ToString();
    int64 size = reader->GetFileSize();
    if (!library.ShouldExtractFile(name) || size <= 0)
      continue;
    if (LeavesFolder(name))
      return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP).WithFile(jar);
    if (!reader->OpenFile(CefString())) {
      return LaunchError(LaunchErrors::INVALID_LIBRARY_ZIP)
          .WithFile(jar)
          .WithDetails("Files are password protected");
    }
    fs::path target = destination / name;
    boost::system::error_code ec = CreateFolder(target.parent_path());
    if (ec) {
      return LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY)
          .WithFile(target.parent_path())
          .WithError(ec);
    }
    if (boost::optional<LaunchError> error =
            CopyEntry(reader, static_cast<uint64_t>(size), jar, target)) {
      // Nothing short or unchecked may pass for a library.
      fs::remove(target, ec);
      return error;
    }
  } while (reader->MoveToNextFile());
  return boost::none;
}
