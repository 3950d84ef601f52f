// The client starter's last step: the checks of the client jar and the Java
// executable, the Java command line, and the game's process, created for the
// controller to start.

#include <string>
#include <vector>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/filesystem/operations.hpp>

#include "osx/io/OSXSystemUtils.h"
#include "shared/game/ClientStarter.h"
#include "shared/game/Process.h"

namespace fs = boost::filesystem;

// Both checks run before the process is made, and each failure is reported through Fail() before
// an empty StartResult is returned, so a caller only has to test the result.
GameStarter::StartResult ClientStarter::StartGame() {
  fs::path jar = versionsDir / client->path;
  boost::system::error_code ec;
  // The error_code overload does not throw. A folder at this path sets no error, so it is the type
  // comparison that rejects it; a symlink to a regular file passes.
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

// Order matters: java hands everything after the main class to the game, so JVM options must come
// before it. assetIndex and client must be set.
std::vector<std::string> ClientStarter::BuildArguments() const {
  boost::optional<fs::path> icon;
  // An index without this entry leaves the icon unset.
  if (std::shared_ptr<AssetObject> object =
          assetIndex->GetObject("icons/tessaline.icns")) {
    icon = assetsDir / "objects" / object->path;
  }
  std::vector<std::string> arguments = GetDockArguments("Tessaline", icon);

  // Splitting an empty string yields one empty part, which would reach java as an argument.
  // "-Xmx1G -Xss1M" becomes two arguments; quotes do not group words.
  if (!javaArgs.empty()) {
    std::vector<std::string> parts;
    boost::algorithm::split(parts, javaArgs, boost::algorithm::is_any_of(" "),
                            boost::algorithm::token_compress_off);
    arguments.insert(arguments.end(), parts.begin(), parts.end());
  }
  if (loggerConfig)
    arguments.push_back(loggerConfig->GetArgument(assetsDir / "log_configs"));
  arguments.push_back("-Djava.library.path=" + nativesDir.string());
  arguments.push_back("-cp");
  // No separator is added here, so a non-empty classpath must already end with one.
  arguments.push_back(classpath + (versionsDir / client->path).string());
  arguments.push_back(mainClass);
  arguments.insert(arguments.end(), gameCommandLine.begin(),
                   gameCommandLine.end());
  return arguments;
}
