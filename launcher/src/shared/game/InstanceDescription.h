// What one game instance is made of: the version's files and main class, the
// Java executable and arguments the page configured, the version texts to
// install and the work directory. The game controller builds it from an
// "add_game_instance" request (GameController::DescribeInstance) on the UI
// thread and hands it to the instance's ClientStarter, which takes it apart
// into its own fields. A plain value: copying it copies the lists and shares
// the file descriptions.

#ifndef LAUNCHER_SRC_SHARED_GAME_INSTANCEDESCRIPTION_H_
#define LAUNCHER_SRC_SHARED_GAME_INSTANCEDESCRIPTION_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "shared/game/AssetIndex.h"
#include "shared/game/GameFile.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/LoggerConfig.h"

struct InstanceDescription {
  std::string versionId;
  // The client jar; never null.
  CefRefPtr<GameFile> client;
  // Null when the version has no logging configuration the launcher uses.
  std::shared_ptr<LoggerConfig> loggerConfig;
  // The version's libraries, in the order given.
  std::vector<GameLibrary> libraries;
  // Never null; the preparation fills its objects.
  std::shared_ptr<AssetIndex> assetIndex;
  // Version id to the version's JSON text.
  std::map<std::string, std::string> installs;
  boost::filesystem::path javaExecutable;
  // The Java arguments as one text; the command line splits it at spaces.
  std::string javaArgs;
  // The game's own arguments, in order.
  std::vector<std::string> gameCommandLine;
  std::string mainClass;
  // The canonical working directory; the starter keeps only the folders
  // built from it.
  boost::filesystem::path workDir;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_INSTANCEDESCRIPTION_H_
