#include "shared/ui/ClientV8ExtensionHandler.h"

#include <string>

#include "osx/io/OSXSystemUtils.h"
#include "shared/io/SHA1.h"
#include "shared/ui/ClientV8ExtensionHandlerUtil.h"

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

bool ClientV8ExtensionHandler::Execute(const CefString& name,
                                       CefRefPtr<CefV8Value> /*object*/,
                                       const CefV8ValueList& arguments,
                                       CefRefPtr<CefV8Value>& retval,
                                       CefString& exception) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  if (!bridge::IsLauncherDocument(context))
    return false;
  const std::string function = name.ToString();

  // A request whose only values are `arguments` as the pattern reads them.
  auto plain = [&](const char* pattern, const char* request) {
    if (!ArgumentsMatch(arguments, pattern))
      return false;
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(request);
    bridge::AppendArguments(message->GetArgumentList(), 0, arguments, pattern);
    SendToBrowser(context, message);
    return true;
  };
  // A request that stores a callback under `counter` and sends it first.
  auto keyed = [&](const char* pattern, CallbackMap& map, int& counter,
                   const char* request) {
    if (!ArgumentsMatch(arguments, pattern))
      return false;
    map[counter] = JavascriptCallback{context, arguments.back()};
    CefRefPtr<CefProcessMessage> message = CefProcessMessage::Create(request);
    CefRefPtr<CefListValue> list = message->GetArgumentList();
    list->SetInt(0, counter);
    // The callback is not sent; the values before it are.
    bridge::AppendArguments(list, 1, arguments, pattern, arguments.size() - 1);
    SendToBrowser(context, message);
    ++counter;
    return true;
  };

  if (function == "WritePreferences")
    return plain("s", "write_preferences");
  if (function == "ReadPreferences") {
    static int token = 0;
    return keyed("f", readPreferencesCallbacks, token, "read_preferences");
  }
  if (function == "StartGame")
    return plain("i", "start_game_instance");
  if (function == "CreateGameInstance")
    return CreateGameInstance(arguments, exception);
  if (function == "SetLogListener") {
    if (!ArgumentsMatch(arguments, "if"))
      return false;
    const int id = arguments[0]->GetIntValue();
    logListeners[id] = JavascriptCallback{context, arguments[1]};
    CefRefPtr<CefProcessMessage> message =
        CefProcessMessage::Create("register_game_instance_log_listener");
    message->GetArgumentList()->SetInt(0, id);
    SendToBrowser(context, message);
    return true;
  }
  if (function == "RemoveLogListener") {
    // Forgets the listener here; the browser side keeps sending rows, which
    // then find no entry.
    if (!ArgumentsMatch(arguments, "i"))
      return false;
    logListeners.erase(arguments[0]->GetIntValue());
    return true;
  }
  if (function == "SetClipboard") {
    if (!ArgumentsMatch(arguments, "s"))
      return false;
    retval = CefV8Value::CreateBool(
        SetClipboardText(arguments[0]->GetStringValue()));
    return true;
  }
  if (function == "OpenDirectory")
    return plain("s", "open_directory");
  if (function == "OpenFile")
    return plain("s", "open_text_file");
  if (function == "GetFileInfo") {
    static int token = 0;
    return keyed("sf", fileInfoCallbacks, token, "get_file_info");
  }
  if (function == "GetSystemInfo") {
    static int token = 0;
    return keyed("f", systemInfoCallbacks, token, "get_system_info");
  }
  if (function == "OpenFileDialog")
    return OpenFileDialog(arguments, exception);
  if (function == "OpenLogWindow")
    return plain("i", "open_log_window");
  if (function == "GetCrashedInstances") {
    if (!ArgumentsMatch(arguments, "f"))
      return false;
    static int id = 0;
    ++id;
    int key = id;
    return keyed("f", crashListCallbacks, key, "pop_pending_crash_list");
  }
  if (function == "SearchPage")
    return SearchPage(arguments, exception);
  if (function == "StopSearch")
    return plain("", "stop_search");
  if (function == "LogEvent")
    return LogEvent(arguments, exception);
  if (function == "StartHeartbeat")
    return plain("", "start_heartbeat");
  if (function == "MarkInteractedWith")
    return plain("", "mark_interacted_with");
  if (function == "DisableAnalytics")
    return plain("", "disable_analytics");
  if (function == "SHA1") {
    if (!ArgumentsMatch(arguments, "s"))
      return false;
    retval = CefV8Value::CreateString(
        SHA1::from_string(arguments[0]->GetStringValue().ToString()));
    return true;
  }
  if (function == "ExtractFile")
    return ExtractFile(arguments);
  return false;
}
