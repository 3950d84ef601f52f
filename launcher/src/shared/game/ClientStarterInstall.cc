// The client starter's version install: each version file that must be
// written goes through a temporary file renamed over it.

#include <sstream>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/cef_stream.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/VersionText.h"
#include "shared/io/PrivateFolder.h"

namespace fs = boost::filesystem;

bool ClientStarter::InstallVersion() {
  for (const auto& entry : installs) {
    const std::string& id = entry.first;
    if (boost::optional<LaunchError> error = CheckVersionId(id)) {
      Fail(*error);
      return false;
    }
    fs::path target = versionsDir / VersionText::VersionFile(id, ".json");
    fs::path folder = target.parent_path();

    boost::system::error_code ec = CreateFolder(folder);
    if (ec) {
      Fail(LaunchError(LaunchErrors::CANT_CREATE_DIRECTORY)
               .WithFile(target)
               .WithError(ec));
      return false;
    }

    // Written beside the target and renamed over it, so a version file is
    // always either the old text or the whole new one.
    fs::path temporary =
        folder / fs::unique_path("." + id + ".json.%%%%%%%%.tmp", ec);
    CefRefPtr<CefStreamWriter> writer =
        ec ? nullptr : CefStreamWriter::CreateForFile(temporary.string());
    if (!writer) {
      Fail(LaunchError(LaunchErrors::FAILED_TO_INSTALL_VERSION)
               .WithFile(target)
               .WithError(ec ? ec : GetLastErrorCode()));
      return false;
    }
    const std::string& text = entry.second;
    bool written =
        (text.empty() ||
         writer->Write(text.data(), 1, text.size()) == text.size()) &&
        writer->Flush() == 0;
    if (written) {
      writer = nullptr;  // closes the file
      fs::rename(temporary, target, ec);
    } else {
      ec = GetLastErrorCode();
      writer = nullptr;
    }
    if (!written || ec) {
      boost::system::error_code ignored;
      fs::remove(temporary, ignored);
      Fail(LaunchError(LaunchErrors::FAILED_TO_INSTALL_VERSION)
               .WithFile(target)
               .WithError(ec));
      return false;
    }
    std::ostringstream line;
    line << "Installed " << id << " to " << target;
    Log(LogEntry::LEVEL_INFO, line.str());
  }
  return true;
}
