// The page's game-instance requests: they check what the page describes,
// build the instance's reply channel and hand everything to the game
// controller, which owns the instances and reports through the callbacks.

#include <memory>
#include <string>
#include <vector>

#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/ProcessMessages.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/GameController.h"
#include "shared/game/GameLibrary.h"
#include "shared/game/LaunchError.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/PageRequest.h"

namespace messages = process_messages;

namespace {

LaunchError CorruptVersion(const std::string& what, const char* expected) {
  return LaunchError(LaunchErrors::CORRUPT_VERSION)
      .WithDetails("Invalid type for " + what + " (should be " + expected +
                   ")");
}

}  // namespace

// The request carries (process_messages::add_game_instance) the renderer
// instance id, configuration, installs, version (dictionaries), the parsed
// libraries (a list of dictionaries), the game command line (a list of
// strings), the progress interval (int), reopen-after-close and the server
// flag (bools).
//
// Without a readable instance id no one can be told anything, and the
// request is ignored. Otherwise every argument that is not what it should
// be, every library element that is not a dictionary or that GameLibrary
// refuses, and every command-line element that is not a string becomes a
// "corrupt_version" error, in that order; any error gives one "failed" with
// all of them, and nothing reaches the controller.
void ClientHandler::AddGameInstanceRequest(const PageRequest& request) {
  namespace at = messages::add_game_instance;
  int instanceId = 0;
  if (!request.ReadInt(at::kInstanceId, &instanceId))
    return;
  std::vector<LaunchError> errors;
  CefRefPtr<CefDictionaryValue> configuration;
  CefRefPtr<CefDictionaryValue> installs;
  CefRefPtr<CefDictionaryValue> version;
  CefRefPtr<CefListValue> libraryList;
  CefRefPtr<CefListValue> commandLineList;
  int progressInterval = 0;
  bool reopenAfterClose = false;
  bool server = false;
  if (!request.ReadDictionary(at::kConfiguration, &configuration))
    errors.push_back(CorruptVersion("configuration", "object"));
  if (!request.ReadDictionary(at::kInstalls, &installs))
    errors.push_back(CorruptVersion("installs", "object"));
  if (!request.ReadDictionary(at::kVersion, &version))
    errors.push_back(CorruptVersion("version", "object"));
  if (!request.ReadList(at::kParsedLibraries, &libraryList))
    errors.push_back(CorruptVersion("libraries", "array"));
  if (!request.ReadList(at::kGameCommandLine, &commandLineList))
    errors.push_back(CorruptVersion("gameCommandLine", "array"));
  if (!request.ReadInt(at::kProgressInterval, &progressInterval))
    errors.push_back(CorruptVersion("progressInterval", "integer"));
  if (!request.ReadBool(at::kReopenAfterClose, &reopenAfterClose))
    errors.push_back(CorruptVersion("reopenAfterClose", "boolean"));
  if (!request.ReadBool(at::kServer, &server))
    errors.push_back(CorruptVersion("type", "boolean"));

  auto callbacks = std::make_shared<GameCallbacks>(
      instanceId, request.browser(), reopenAfterClose);

  // Every element is read, also after an error, so that the page learns of
  // all of them at once.
  std::vector<GameLibrary> libraries;
  for (size_t i = 0; libraryList && i < libraryList->GetSize(); ++i) {
    if (libraryList->GetType(i) != VTYPE_DICTIONARY) {
      request.WarnMalformed("library " + std::to_string(i), "a dictionary");
      errors.push_back(CorruptVersion("libraries[*]", "object"));
      continue;
    }
    boost::optional<LaunchError> error;
    boost::optional<GameLibrary> library =
        GameLibrary::Create(libraryList->GetDictionary(i), error);
    if (error)
      errors.push_back(*error);
    else if (library)
      libraries.push_back(*library);
    // Neither: a name that gives no path, logged by Create and skipped.
  }
  std::vector<std::string> commandLine;
  for (size_t i = 0; commandLineList && i < commandLineList->GetSize(); ++i) {
    if (commandLineList->GetType(i) != VTYPE_STRING) {
      request.WarnMalformed("command-line element " + std::to_string(i),
                            "a string");
      errors.push_back(CorruptVersion("gameCommandLine[*]", "string"));
      continue;
    }
    commandLine.push_back(commandLineList->GetString(i).ToString());
  }

  if (!errors.empty()) {
    callbacks->OnFailed(errors);
    return;
  }
  // The controller takes the dictionaries as configuration, version,
  // installs: not the order in which the request carries them.
  gameController->AddGameInstance(callbacks, configuration, version, installs,
                                  std::move(libraries), std::move(commandLine),
                                  progressInterval, server);
}

void ClientHandler::StartGameInstanceRequest(const PageRequest& request) {
  int token = 0;
  if (request.ReadInt(0, &token))
    gameController->StartGameInstance(token);
}

void ClientHandler::RegisterLogListenerRequest(const PageRequest& request) {
  int token = 0;
  if (!request.ReadInt(0, &token))
    return;
  // The task holds the handler and the browser until it has run.
  CefPostTask(TID_IO, base::Bind(&ClientHandler::RegisterLogListener, this,
                                 request.browser(), token));
}

void ClientHandler::LogRowsTakenRequest(const PageRequest& request) {
  int token = 0;
  if (!request.ReadInt(0, &token))
    return;
  // On the IO thread, after the registrations posted before it.
  CefPostTask(TID_IO, base::Bind(&ClientHandler::LogRowsTaken, this,
                                 request.browser(), token));
}

void ClientHandler::LogRowsTaken(CefRefPtr<CefBrowser> browser, int token) {
  CEF_REQUIRE_IO_THREAD();
  gameController->LogRowsTaken(token, browser);
}

void ClientHandler::PopPendingCrashListRequest(const PageRequest& request) {
  int id = 0;
  if (!request.ReadInt(0, &id))
    return;
  CefRefPtr<CefProcessMessage> reply =
      CefProcessMessage::Create(messages::kPendingCrashList);
  reply->GetArgumentList()->SetInt(0, id);
  reply->GetArgumentList()->SetDictionary(
      1, gameController->PopPendingCrashList());
  crashReopens = 0;
  request.Reply(reply);
}

void ClientHandler::OpenLogWindowRequest(const PageRequest& request) {
  int token = 0;
  if (request.ReadInt(0, &token))
    CreateLogWindow(token);
}
