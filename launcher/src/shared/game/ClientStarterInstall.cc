// The last steps of a start: the version files, and the Java process with its
// command line.

#include <sstream>
#include <utility>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/operations.hpp>

#include "include/cef_stream.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/Process.h"

namespace fs = boost::filesystem;

// Installs the version files one after another and stops at the first failure, which is reported
// through Fail(). Files already renamed into place by then stay.
bool ClientStarter::InstallVersion() {
  for (const auto& entry : installs) {
    const std::string& id = entry.first;
    // The id becomes both a folder and a file name, so it is checked before any path is built from
    // it.
    if (boost::optional<LaunchError> error = CheckVersionId(id)) {
      Fail(*error);
      return false;
    }
    fs::path target = versionsDir / id / (id + ".json");
    fs::path folder = target.parent_path();

    boost::system::error_code ec;
    bool created = fs::create_directories(folder, ec);
    // create_directories also returns false without an error when the path already exists, so only
    // a path that is no directory is turned into an error here.
    if (!ec && !created && !fs::is_directory(folder, ec) && !ec) {
      ec = boost::system::errc::make_error_code(
          boost::system::errc::not_a_directory);
    }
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
    // An empty text needs no write and leaves an empty file. A short write or a failed flush
    // counts as failure, so a full disk cannot replace a good file with a cut one.
    bool written =
        (text.empty() ||
         writer->Write(text.data(), 1, text.size()) == text.size()) &&
        writer->Flush() == 0;
    if (written) {
      writer = nullptr;  // closes the file
      fs::rename(temporary, target, ec);
    } else {
      // Read before the writer is released, since closing the file could overwrite the last error.
      ec = GetLastErrorCode();
      writer = nullptr;
    }
    if (!written || ec) {
      // A separate code, so removing the temporary file does not hide the error reported below.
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

// Checks the client jar and Java first so that each gets its own error; fs::status follows
// symbolic links, so a link to a regular file passes.
GameStarter::StartResult ClientStarter::StartGame() {
  fs::path jar = versionsDir / client->path;
  boost::system::error_code ec;
  if (fs::status(jar, ec).type() != fs::regular_file) {
    Fail(LaunchError(LaunchErrors::GAME_MISSING).WithFile(jar).WithError(ec));
    return StartResult();
  }
  if (fs::status(javaExecutable, ec).type() != fs::regular_file) {
    Fail(LaunchError(LaunchErrors::JAVA_MISSING)
             .WithFile(javaExecutable)
             .WithError(ec));
    return StartResult();
  }
  std::shared_ptr<Process> process;
  try {
    process = Process::Create(javaExecutable, BuildArguments());
  } catch (const fs::filesystem_error& e) {
    // The executable vanished or cannot be resolved after the check.
    Fail(LaunchError(LaunchErrors::JAVA_MISSING)
             .WithFile(javaExecutable)
             .WithError(e.code()));
    return StartResult();
  }
  return StartResult(callbacks, process);
}

// The order is fixed by the java command: options come before the main class, and whatever follows
// it goes to the game.
std::vector<std::string> ClientStarter::BuildArguments() const {
  boost::optional<fs::path> icon;
  if (std::shared_ptr<AssetObject> object =
          assetIndex->GetObject("icons/tessaline.icns")) {
    icon = assetsDir / "objects" / object->path;
  }
  std::vector<std::string> arguments = GetDockArguments("Tessaline", icon);

  if (!javaArgs.empty()) {
    std::vector<std::string> parts;
    // Runs of spaces count as one separator: "-Xmx1G  -Xms1G" gives two arguments, not three.
    boost::algorithm::split(parts, javaArgs, boost::algorithm::is_any_of(" "),
                            boost::algorithm::token_compress_off);
    arguments.insert(arguments.end(), parts.begin(), parts.end());
  }
  if (loggerConfig)
    arguments.push_back(loggerConfig->GetArgument(assetsDir / "log_configs"));
  arguments.push_back("-Djava.library.path=" + nativesDir.string());
  arguments.push_back("-cp");
  // The client jar is appended directly, so a classpath that is not empty must already end with
  // its separator.
  arguments.push_back(classpath + (versionsDir / client->path).string());
  arguments.push_back(mainClass);
  arguments.insert(arguments.end(), gameCommandLine.begin(),
                   gameCommandLine.end());
  return arguments;
}
