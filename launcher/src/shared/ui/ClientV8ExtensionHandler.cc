/*
 * Gives the launcher's pages a script object whose functions call into this process. A call lands
 * in Execute, which checks the document, finds the name in kNativeFunctions, checks the arguments
 * against the entry's pattern and runs the entry's method. Work for the browser process leaves as
 * a process message; a callback can't travel in it, so it waits here in a map and an integer key
 * is sent in its place. Entries without a request name do their work here and send nothing.
 */
#include "shared/ui/ClientV8ExtensionHandler.h"

#include <string>
#include <vector>

#include "osx/io/OSXSystemUtils.h"
#include "shared/ProcessMessages.h"
#include "shared/io/SHA1.h"
#include "shared/ui/ClientV8ExtensionHandlerUtil.h"

// Each wrapper declares its native function inside its own body, so page scripts see the wrappers
// but not the native names. Those names must equal the ones in kNativeFunctions, or Execute
// returns false. An object that already exists is extended, not replaced.
const char ClientV8ExtensionHandler::EXTENSION_SOURCE[] = R"JS(var ZOZevazuze;
if (!ZOZevazuze)
  ZOZevazuze = {};
(function() {
  ZOZevazuze.writePreferences = function(config) {
    native function WritePreferences(config);
    return WritePreferences(config);
  };
  ZOZevazuze.readPreferences = function(callback) {
    native function ReadPreferences(callback);
    return ReadPreferences(callback);
  };
  ZOZevazuze.startGame = function(token) {
    native function StartGame(token);
    return StartGame(token);
  };
  ZOZevazuze.createGameInstance = function(settings) {
    native function CreateGameInstance(settings);
    return CreateGameInstance(settings);
  };
  ZOZevazuze.setLogListener = function(id, callback) {
    native function SetLogListener(id, callback);
    return SetLogListener(id, callback);
  };
  ZOZevazuze.removeLogListener = function(id) {
    native function RemoveLogListener(id);
    return RemoveLogListener(id);
  };
  ZOZevazuze.getSystemInfo = function(callback) {
    native function GetSystemInfo(callback);
    return GetSystemInfo(callback);
  };
  ZOZevazuze.setClipboard = function(text) {
    native function SetClipboard(text);
    return SetClipboard(text);
  };
  ZOZevazuze.openDirectory = function(directory) {
    native function OpenDirectory(directory);
    return OpenDirectory(directory);
  };
  ZOZevazuze.openFile = function(directory) {
    native function OpenFile(directory);
    return OpenFile(directory);
  };
  ZOZevazuze.getFileInfo = function(file, callback) {
    native function GetFileInfo(file, callback);
    return GetFileInfo(file, callback);
  };
  ZOZevazuze.openFileDialog = function(config) {
    native function OpenFileDialog(config);
    return OpenFileDialog(config);
  };
  ZOZevazuze.openLogWindow = function(token) {
    native function OpenLogWindow(token);
    return OpenLogWindow(token);
  };
  ZOZevazuze.getCrashedInstances = function(callback) {
    native function GetCrashedInstances(callback);
    return GetCrashedInstances(callback);
  };
  ZOZevazuze.searchPage = function(str, forward, matchCase, findNext) {
    native function SearchPage();
    return SearchPage(str, forward, matchCase, findNext);
  };
  ZOZevazuze.stopSearch = function() {
    native function StopSearch();
    return StopSearch();
  };
  ZOZevazuze.logEvent = function(event, properties, success, fail) {
    native function LogEvent(event, properties, success, fail);
    return LogEvent(event, properties, success, fail);
  };
  ZOZevazuze.startHeartbeat = function() {
    native function StartHeartbeat();
    return StartHeartbeat();
  };
  ZOZevazuze.disableAnalytics = function() {
    native function DisableAnalytics();
    return DisableAnalytics();
  };
  ZOZevazuze.markInteractedWith = function() {
    native function MarkInteractedWith();
    return MarkInteractedWith();
  };
  ZOZevazuze.sha1 = function(input) {
    native function SHA1(input);
    return SHA1(input);
  };
  ZOZevazuze.extractFile = function(url, path, callback) {
    native function ExtractFile(url, path, callback);
    return ExtractFile(url, path, callback);
  };
})();
)JS";

using bridge::ArgumentsMatch;
using bridge::SendToBrowser;

ClientV8ExtensionHandler::ClientV8ExtensionHandler(LauncherAppRenderer* app)
    : app(app) {}

// Callbacks still waiting for a reply are dropped uncalled, along with the V8 contexts their
// entries hold.
ClientV8ExtensionHandler::~ClientV8ExtensionHandler() {
  fileInfoCallbacks.clear();
  extractCallbacks.clear();
  analyticsCallbacks.clear();
  systemInfoCallbacks.clear();
  readPreferencesCallbacks.clear();
  logListeners.clear();
  gameCallbacks.clear();
  crashListCallbacks.clear();
  fileDialogCallbacks.clear();
  app = nullptr;
}

namespace messages = process_messages;

// In the order in which the names are tested; compared exactly.
const ClientV8ExtensionHandler::NativeFunction
    ClientV8ExtensionHandler::kNativeFunctions[] = {
        {"WritePreferences", "s", messages::kWritePreferences,
         &ClientV8ExtensionHandler::SendArguments},
        {"ReadPreferences", "f", messages::kReadPreferences,
         &ClientV8ExtensionHandler::ReadPreferences},
        {"StartGame", "i", messages::kStartGameInstance,
         &ClientV8ExtensionHandler::SendArguments},
        {"CreateGameInstance", "o", messages::kAddGameInstance,
         &ClientV8ExtensionHandler::CreateGameInstance},
        {"SetLogListener", "if", messages::kRegisterLogListener,
         &ClientV8ExtensionHandler::SetLogListener},
        {"RemoveLogListener", "i", nullptr,
         &ClientV8ExtensionHandler::RemoveLogListener},
        {"SetClipboard", "s", nullptr, &ClientV8ExtensionHandler::SetClipboard},
        {"OpenDirectory", "s", messages::kOpenDirectory,
         &ClientV8ExtensionHandler::SendArguments},
        {"OpenFile", "s", messages::kOpenTextFile,
         &ClientV8ExtensionHandler::SendArguments},
        {"GetFileInfo", "sf", messages::kGetFileInfo,
         &ClientV8ExtensionHandler::GetFileInfo},
        {"GetSystemInfo", "f", messages::kGetSystemInfo,
         &ClientV8ExtensionHandler::GetSystemInfo},
        {"OpenFileDialog", "o", messages::kOpenFileDialog,
         &ClientV8ExtensionHandler::OpenFileDialog},
        {"OpenLogWindow", "i", messages::kOpenLogWindow,
         &ClientV8ExtensionHandler::SendArguments},
        {"GetCrashedInstances", "f", messages::kPopPendingCrashList,
         &ClientV8ExtensionHandler::GetCrashedInstances},
        {"SearchPage", "sbbb", messages::kSearchPage,
         &ClientV8ExtensionHandler::SearchPage},
        {"StopSearch", "", messages::kStopSearch,
         &ClientV8ExtensionHandler::SendArguments},
        {"LogEvent", "sonn", messages::kLogAnalyticsEvent,
         &ClientV8ExtensionHandler::LogEvent},
        {"StartHeartbeat", "", messages::kStartHeartbeat,
         &ClientV8ExtensionHandler::SendArguments},
        {"MarkInteractedWith", "", messages::kMarkInteractedWith,
         &ClientV8ExtensionHandler::SendArguments},
        {"DisableAnalytics", "", messages::kDisableAnalytics,
         &ClientV8ExtensionHandler::SendArguments},
        {"SHA1", "s", nullptr, &ClientV8ExtensionHandler::Sha1},
        {"ExtractFile", "ssf", messages::kExtractFile,
         &ClientV8ExtensionHandler::ExtractFile},
};

// static
std::vector<const char*> ClientV8ExtensionHandler::SentMessageNames() {
  // Built from the table that Execute uses, so a new entry with a request shows up here by itself.
  // Of the 22 entries 3 have none, which leaves 19 names plus the one added below.
  std::vector<const char*> names;
  for (const NativeFunction& function : kNativeFunctions) {
    if (function.request)
      names.push_back(function.request);
  }
  // Added by hand because no native function sends it.
  names.push_back(messages::kGameInstanceLogTaken);
  return names;
}

// Every refusal returns false before a method has run, with exception left unset and nothing sent.
// The methods index call.arguments without checks of their own, so they must be reached only
// through the pattern test here.
bool ClientV8ExtensionHandler::Execute(const CefString& name,
                                       CefRefPtr<CefV8Value> /*object*/,
                                       const CefV8ValueList& arguments,
                                       CefRefPtr<CefV8Value>& retval,
                                       CefString& exception) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  // Tested on every call and before the name, so other documents can't use even the functions that
  // stay in this process, such as SetClipboard.
  if (!bridge::IsLauncherDocument(context))
    return false;
  for (const NativeFunction& function : kNativeFunctions) {
    if (!bridge::EqualsAscii(name, function.name))
      continue;
    // Names are unique in the table, so a mismatch ends the call instead of trying later entries.
    // For GetFileInfo, the pattern sf asks for a string, then a function.
    if (!ArgumentsMatch(arguments, function.pattern))
      return false;
    // What a method assigns to call.retval reaches the page, because the call carries a reference
    // to retval.
    return (this->*function.run)(Call{context, arguments, retval, exception,
                                      function.pattern, function.request});
  }
  return false;
}

// Sends the arguments as they came and keeps no callback: StartGame(3) sends [3], while
// StopSearch, with its empty pattern, sends an empty list.
bool ClientV8ExtensionHandler::SendArguments(const Call& call) {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(call.request);
  bridge::AppendArguments(message->GetArgumentList(), 0, call.arguments,
                          call.pattern);
  SendToBrowser(call.context, message);
  return true;
}

// Needs a pattern that ends in the callback, since the last argument is what gets stored. With key
// 4, GetFileInfo("/a", f) stores f under 4 and sends [4,"/a"]; the browser's reply repeats the 4
// as its first value.
bool ClientV8ExtensionHandler::SendKeyed(const Call& call,
                                         CallbackMap& map,
                                         int key) {
  // Stored before the message leaves, so that a reply can't arrive ahead of its entry. A key
  // already in the map would have its callback replaced, so callers hand over a fresh one.
  map[key] = JavascriptCallback{call.context, call.arguments.back()};
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(call.request);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, key);
  // The callback is not sent; the values before it are.
  bridge::AppendArguments(list, 1, call.arguments, call.pattern,
                          call.arguments.size() - 1);
  SendToBrowser(call.context, message);
  return true;
}

// The counter is static, so it runs on across calls and handler objects; the first key is 0. The
// other keyed requests have their own counters and maps, so the same number may wait in several
// maps at once.
bool ClientV8ExtensionHandler::ReadPreferences(const Call& call) {
  static int token = 0;
  return SendKeyed(call, readPreferencesCallbacks, token++);
}

bool ClientV8ExtensionHandler::GetSystemInfo(const Call& call) {
  static int token = 0;
  return SendKeyed(call, systemInfoCallbacks, token++);
}

bool ClientV8ExtensionHandler::GetFileInfo(const Call& call) {
  static int token = 0;
  return SendKeyed(call, fileInfoCallbacks, token++);
}

bool ClientV8ExtensionHandler::GetCrashedInstances(const Call& call) {
  // Counted from 1: this id is incremented before it is used.
  static int id = 0;
  return SendKeyed(call, crashListCallbacks, ++id);
}

// Sends the key, the url and the path, in that order.
bool ClientV8ExtensionHandler::ExtractFile(const Call& call) {
  static int token = 0;
  return SendKeyed(call, extractCallbacks, token++);
}

// The page chooses the id, so there is no counter. SendKeyed doesn't fit: the id is also the first
// argument, and id 3 would go out as [3,3] instead of [3].
bool ClientV8ExtensionHandler::SetLogListener(const Call& call) {
  const int id = call.arguments[0]->GetIntValue();
  // A second listener for the same id replaces the first, and the request is sent again all the
  // same.
  logListeners[id] = JavascriptCallback{call.context, call.arguments[1]};
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(call.request);
  message->GetArgumentList()->SetInt(0, id);
  SendToBrowser(call.context, message);
  return true;
}

// An id without a listener is accepted too: erase then removes nothing.
bool ClientV8ExtensionHandler::RemoveLogListener(const Call& call) {
  // Forgets the listener here; the browser side keeps sending rows, which
  // then find no entry.
  logListeners.erase(call.arguments[0]->GetIntValue());
  return true;
}

// Needs no message, so the page gets the outcome at once as the return value.
bool ClientV8ExtensionHandler::SetClipboard(const Call& call) {
  call.retval = CefV8Value::CreateBool(
      SetClipboardText(call.arguments[0]->GetStringValue()));
  return true;
}

// ToString gives UTF-8, so the digest covers those bytes, not the UTF-16 units of the script
// string.
bool ClientV8ExtensionHandler::Sha1(const Call& call) {
  call.retval = CefV8Value::CreateString(
      SHA1::from_string(call.arguments[0]->GetStringValue().ToString()));
  return true;
}
