// The native functions whose arguments are objects or need more than a type
// test: createGameInstance, openFileDialog, logEvent and searchPage.

#include <random>
#include <string>

#include "shared/ProcessMessages.h"
#include "shared/io/ValueConversion.h"
#include "shared/ui/ClientV8ExtensionHandler.h"
#include "shared/ui/ClientV8ExtensionHandlerUtil.h"

namespace {

const char kDialogError[] = "Invalid config provided to openFileDialog(); ";
// Thrown for a structured argument past its ConversionBudget.
const char kValueTooLarge[] = "The value is too large to send to the launcher.";

// Pairs the page's name for a mode with the number and the flag sent for it. open_file and
// read_file share number 0, so only readContents tells them apart in the request.
struct DialogMode {
  const char* name;
  int mode;
  bool readContents;
};

const DialogMode kDialogModes[] = {
    {"open_file", 0, false},           {"read_file", 0, true},
    {"open_multiple_files", 1, false}, {"open_folder", 2, false},
    {"save_file", 3, false},
};

}  // namespace

bool ClientV8ExtensionHandler::CreateGameInstance(const Call& call) {
  CefRefPtr<CefV8Context> context = call.context;
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  const CefRefPtr<CefV8Value>& settings = call.arguments[0];

  // Every value is read before anything is stored or sent: the page's
  // getters run here, and one may call into the bridge again or remove the
  // page that is calling.
  CefRefPtr<CefV8Value> callbacks[6];
  const char* const kCallbacks[] = {"onFailed",  "onReadyToStart", "onProgress",
                                    "onPlaying", "onFinished",     "onCrashed"};
  for (size_t i = 0; i < 6; ++i)
    callbacks[i] = settings->GetValue(kCallbacks[i]);
  ConversionBudget budget;
  CefRefPtr<CefValue> values[5];
  const char* const kValues[] = {"configuration", "installs", "version",
                                 "parsedLibraries", "gameCommandLine"};
  for (size_t i = 0; i < 5; ++i) {
    values[i] =
        ConvertV8ValueToValueWithin(settings->GetValue(kValues[i]), &budget);
    if (!values[i]) {
      call.exception = kValueTooLarge;
      return true;
    }
  }
  CefRefPtr<CefV8Value> interval = settings->GetValue("progressInterval");
  const int progressInterval = interval ? interval->GetIntValue() : 0;
  CefRefPtr<CefV8Value> reopen = settings->GetValue("reopenAfterClose");
  const bool reopenAfterClose = reopen && reopen->GetBoolValue();
  CefRefPtr<CefV8Value> type =
      settings->HasValue("type") ? settings->GetValue("type") : nullptr;
  const bool server = type && type->GetStringValue() == "server";
  if (!context->IsValid() || !browser)
    return true;  // the page went meanwhile

  // The id is drawn only now, so that a call a getter made has its own.
  static int itoken = 0;
  gameCallbacks[itoken] = std::make_unique<JavascriptGameCallbacks>(
      context, callbacks[0], callbacks[1], callbacks[2], callbacks[3],
      callbacks[4], callbacks[5]);
  namespace at = process_messages::add_game_instance;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(call.request);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(at::kInstanceId, itoken);
  const size_t kValueAt[] = {at::kConfiguration, at::kInstalls, at::kVersion,
                             at::kParsedLibraries, at::kGameCommandLine};
  for (size_t i = 0; i < 5; ++i)
    list->SetValue(kValueAt[i], values[i]);
  list->SetInt(at::kProgressInterval, progressInterval);
  list->SetBool(at::kReopenAfterClose, reopenAfterClose);
  list->SetBool(at::kServer, server);
  browser->SendProcessMessage(PID_BROWSER, message);
  ++itoken;
  return true;
}

bool ClientV8ExtensionHandler::OpenFileDialog(const Call& call) {
  CefRefPtr<CefV8Context> context = call.context;
  // Taken before the configuration's getters run: one may remove the page.
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  CefRefPtr<CefV8Value> config = call.arguments[0];
  auto refuse = [&call](const std::string& what) {
    call.exception = kDialogError + what;
    return true;
  };
  auto present = [&config](const char* key) -> CefRefPtr<CefV8Value> {
    return config->HasValue(key) ? config->GetValue(key) : nullptr;
  };

  int mode = 0;
  bool readContents = false;
  if (CefRefPtr<CefV8Value> value = present("mode")) {
    const DialogMode* found = nullptr;
    if (value->IsString()) {
      const std::string name = value->GetStringValue().ToString();
      for (const DialogMode& candidate : kDialogModes) {
        if (name == candidate.name)
          found = &candidate;
      }
    }
    if (!found)
      return refuse("Invalid mode.");
    mode = found->mode;
    readContents = found->readContents;
  }
  CefRefPtr<CefV8Value> onSuccess = present("onSuccess");
  if (!onSuccess || !onSuccess->IsFunction())
    return refuse("Missing or invalid onSuccess callback.");
  CefRefPtr<CefV8Value> onCancelled = present("onCancelled");
  if (onCancelled && !onCancelled->IsFunction())
    return refuse("Invalid onCancelled callback.");
  CefString title, path;
  if (CefRefPtr<CefV8Value> value = present("title")) {
    if (!value->IsString())
      return refuse("Invalid title.");
    title = value->GetStringValue();
  }
  if (CefRefPtr<CefV8Value> value = present("path")) {
    if (!value->IsString())
      return refuse("Invalid path.");
    path = value->GetStringValue();
  }
  CefRefPtr<CefListValue> filters = CefListValue::Create();
  if (CefRefPtr<CefV8Value> value = present("filters")) {
    if (!value->IsArray())
      return refuse("Invalid filters.");
    const int length = value->GetArrayLength();
    for (int i = 0; i < length; ++i) {
      CefRefPtr<CefV8Value> filter = value->GetValue(i);
      if (!filter || !filter->IsString())
        return refuse("Invalid filters[" + std::to_string(i) + "].");
      filters->SetString(i, filter->GetStringValue());
    }
  }
  int selectedFilter = 0;
  if (CefRefPtr<CefV8Value> value = present("selectedFilter")) {
    if (!value->IsInt())
      return refuse("Invalid selectedFilter.");
    selectedFilter = value->GetIntValue();
  }

  if (!context->IsValid() || !browser)
    return true;  // the page went meanwhile

  // One dialog per browser: while one is pending, a second request would
  // be answered to the first one's callbacks, so it is neither stored nor
  // sent.
  const int browserId = browser->GetIdentifier();
  if (fileDialogCallbacks.count(browserId))
    return true;
  // Ids start at a random number in each renderer process: a page that
  // follows a gone one in another process must not draw the same.
  static int dialogId = static_cast<int>(std::random_device()() & 0x3fffffff);
  const int id = dialogId++;
  fileDialogCallbacks[browserId] =
      DialogCallbacks{context, onSuccess, onCancelled, id};
  namespace at = process_messages::open_file_dialog;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(call.request);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(at::kMode, mode);
  list->SetString(at::kTitle, title);
  list->SetString(at::kDefaultPath, path);
  list->SetList(at::kFilters, filters);
  list->SetInt(at::kSelectedFilter, selectedFilter);
  list->SetBool(at::kReadContents, readContents);
  list->SetInt(at::kRequestId, id);
  browser->SendProcessMessage(PID_BROWSER, message);
  return true;
}

bool ClientV8ExtensionHandler::LogEvent(const Call& call) {
  const CefV8ValueList& arguments = call.arguments;
  CefRefPtr<CefV8Context> context = call.context;
  CefRefPtr<CefBrowser> browser = context->GetBrowser();
  // The properties' getters run first; one may remove the page.
  ConversionBudget budget;
  CefRefPtr<CefValue> properties =
      ConvertV8ValueToValueWithin(arguments[1], &budget);
  if (!properties) {
    call.exception = kValueTooLarge;
    return true;
  }
  if (!context->IsValid() || !browser)
    return true;
  static int token = 0;
  auto function = [](CefRefPtr<CefV8Value> value) {
    return value->IsNull() ? nullptr : value;
  };
  analyticsCallbacks[token] = AnalyticsCallbacks{
      context, function(arguments[2]), function(arguments[3])};
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(call.request);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, token);
  list->SetString(1, arguments[0]->GetStringValue());
  list->SetValue(2, properties);
  browser->SendProcessMessage(PID_BROWSER, message);
  ++token;
  return true;
}

bool ClientV8ExtensionHandler::SearchPage(const Call& call) {
  if (call.arguments[0]->GetStringValue().empty()) {
    call.exception = "Search string cannot be empty.";
    return true;
  }
  return SendArguments(call);
}
