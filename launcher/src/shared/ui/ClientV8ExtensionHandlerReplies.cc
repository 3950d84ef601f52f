// The reply handlers of ClientV8ExtensionHandler and the release of a
// context's entries. Each handler takes its own references to the entry it
// uses and, for a one-shot map, removes the entry before any script runs;
// after calling into the page it touches no map entry.

#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "shared/ProcessMessages.h"
#include "shared/io/ValueConversion.h"
#include "shared/ui/ClientV8ExtensionHandler.h"
#include "shared/ui/ClientV8ExtensionHandlerUtil.h"

namespace messages = process_messages;

namespace {

CefRefPtr<CefListValue> ArgumentsOf(CefRefPtr<CefProcessMessage> message) {
  return message->GetArgumentList();
}

// Calls the callback with one converted value.
void CallWithValue(const JavascriptCallback& callback,
                   CefRefPtr<CefValue> value) {
  // CEF creates V8 arrays and objects only while a context is entered, and this helper enters
  // none, so the conversion is handed over as a function instead of being done here.
  CallJavascriptFunction(callback.context, callback.function, [value]() {
    return CefV8ValueList{ConvertValueToV8Value(value)};
  });
}

}  // namespace

// A key with no entry is an ordinary case, not an error: the context may have been released before
// the reply came, or the entry taken by an earlier reply. The handlers then drop the message.
bool ClientV8ExtensionHandler::TakeEntry(CallbackMap& map,
                                         int key,
                                         JavascriptCallback* entry) {
  auto it = map.find(key);
  if (it == map.end())
    return false;
  *entry = it->second;
  // The entry is copied out first because erasing invalidates the iterator. From here on the
  // caller's copy is the one to use.
  map.erase(it);
  return true;
}

// The result says whether the message was of this kind, not whether a callback ran. The entry
// stays in the map after the call, so one instance can report many events; it goes when
// OnContextReleased finds that RemoveContext returns false.
bool ClientV8ExtensionHandler::ExecuteGameCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  if (!bridge::EqualsAscii(message->GetName(), messages::kGameCallback))
    return false;
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  auto it = gameCallbacks.find(arguments->GetInt(0));
  // An id that is no longer known still counts as handled.
  if (it == gameCallbacks.end())
    return true;
  // RouteCallback keeps what it calls alive itself; the object may be
  // destroyed during the call, so nothing of it is used afterwards.
  it->second->RouteCallback(arguments->GetString(1).ToString(),
                            arguments->GetList(2));
  return true;
}

// The message holds the token at index 0, then one list of six strings per row, then perhaps the
// closing flag. The listener is called once per row and stays registered afterwards.
void ClientV8ExtensionHandler::ExecuteGameLogCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  // CHECK ends the process on a mismatch, in release builds too, so a wrong name here is a
  // dispatch mistake and not a condition to recover from.
  CHECK(bridge::EqualsAscii(message->GetName(), messages::kGameInstanceLog));
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  const int token = arguments->GetInt(0);
  auto it = logListeners.find(token);
  if (it == logListeners.end())
    return;
  // A copy, because a row's script may lead to the context's release, which erases the map entry
  // while the loop still needs the function.
  const JavascriptCallback listener = it->second;
  if (!listener.context->IsValid())
    return;
  // A message that asks for an answer ends with `true` after its rows.
  size_t end = arguments->GetSize();
  // The size test keeps end - 1 from wrapping on an empty list and from reading the token as the
  // flag. With a token, two rows and true, the size is 4, end drops to 3, and the loop reads rows
  // 1 and 2.
  const bool answer = end > 1 && arguments->GetType(end - 1) == VTYPE_BOOL;
  if (answer)
    --end;
  // Entered once for all rows and the answer. Nothing between here and Exit may return early, or
  // the context would stay entered.
  listener.context->Enter();
  // With no function to call, the rows are skipped but the answer is still sent.
  const bool call = listener.function->IsFunction();
  CefV8ValueList values(6);
  for (size_t i = 1; call && i < end; ++i) {
    CefRefPtr<CefListValue> row = arguments->GetList(i);
    for (size_t column = 0; column < 6; ++column) {
      // An element that is not a list gives a null row, which reaches the listener as six empty
      // strings.
      values[column] =
          CefV8Value::CreateString(row ? row->GetString(column) : CefString());
    }
    // The result is not looked at, so a listener that throws on one row is still called for the
    // next.
    listener.function->ExecuteFunction(nullptr, values);
  }
  if (answer) {
    // The page has taken them, and those of the messages before: the host
    // may send the next rows. Sent from the listener's document, which the
    // host checks as it checks requests.
    CefRefPtr<CefProcessMessage> taken =
        CefProcessMessage::Create(messages::kGameInstanceLogTaken);
    taken->GetArgumentList()->SetInt(0, token);
    bridge::SendToBrowser(listener.context, taken);
  }
  listener.context->Exit();
}

void ClientV8ExtensionHandler::ExecuteCrashListCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(bridge::EqualsAscii(message->GetName(), messages::kPendingCrashList));
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  JavascriptCallback callback;
  if (TakeEntry(crashListCallbacks, arguments->GetInt(0), &callback))
    CallWithValue(callback, arguments->GetValue(1));
}

void ClientV8ExtensionHandler::ExecuteReadPreferencesCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(bridge::EqualsAscii(message->GetName(),
                            messages::kReadPreferencesCallback));
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  JavascriptCallback callback;
  if (!TakeEntry(readPreferencesCallbacks, arguments->GetInt(0), &callback))
    return;
  // The page gets both strings in every case, error first. The function below captures them by
  // reference, so it has to run before this handler returns.
  const CefString error = arguments->GetString(1);
  const CefString text = arguments->GetString(2);
  CallJavascriptFunction(callback.context, callback.function, [&]() {
    return CefV8ValueList{CefV8Value::CreateString(error),
                          CefV8Value::CreateString(text)};
  });
}

void ClientV8ExtensionHandler::ExecuteSystemInfoCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(bridge::EqualsAscii(message->GetName(), messages::kSystemInfoCallback));
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  JavascriptCallback callback;
  if (TakeEntry(systemInfoCallbacks, arguments->GetInt(0), &callback))
    CallWithValue(callback, arguments->GetValue(1));
}

// Entries are keyed by browser, not by request, so the id inside the reply decides whether it
// belongs to the pending dialog. A reply that doesn't match leaves the entry in place.
void ClientV8ExtensionHandler::ExecuteDialogCallback(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(bridge::EqualsAscii(message->GetName(),
                            messages::kOpenFileDialogCallback));
  auto it = fileDialogCallbacks.find(browser->GetIdentifier());
  if (it == fileDialogCallbacks.end())
    return;
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  // The answer of another request (of a page gone before this one asked)
  // is not this one's; this one's own is still to come.
  namespace at = messages::open_file_dialog_callback;
  const bool hasContents = arguments->GetBool(at::kHasContents);
  // The two reply layouts carry the id at different indexes, so the contents flag has to be read
  // first.
  const size_t idIndex = hasContents ? at::kContentsId : at::kPathsId;
  // GetInt gives 0 for a value that is not an integer, and 0 can be a real id, so the type is
  // tested before the number.
  if (arguments->GetType(idIndex) != VTYPE_INT ||
      arguments->GetInt(idIndex) != it->second.id) {
    return;
  }
  // Copied and erased before the page is called: OpenFileDialog ignores a request while this
  // browser has an entry, so onSuccess could not open a further dialog otherwise.
  const DialogCallbacks callbacks = it->second;
  fileDialogCallbacks.erase(it);
  const int selectedFilter = arguments->GetInt(at::kSelectedFilter);
  if (hasContents) {
    const CefString path = arguments->GetString(at::kPath);
    // A zero-byte file has no binary value: its Base64 text is "".
    CefRefPtr<CefValue> contents =
        arguments->GetType(at::kContents) == VTYPE_BINARY
            ? arguments->GetValue(at::kContents)
            : nullptr;
    CallJavascriptFunction(callbacks.context, callbacks.onSuccess, [&]() {
      return CefV8ValueList{CefV8Value::CreateString(path),
                            contents ? ConvertValueToV8Value(contents)
                                     : CefV8Value::CreateString(""),
                            CefV8Value::CreateInt(selectedFilter)};
    });
    return;
  }
  CefRefPtr<CefListValue> paths = arguments->GetList(at::kPaths);
  // A missing list and an empty one both count as cancelled.
  const size_t count = paths ? paths->GetSize() : 0;
  if (count == 0) {
    CallJavascriptFunction(callbacks.context, callbacks.onCancelled, nullptr);
    return;
  }
  // Even a single path arrives in an array: two paths a and b with filter 1 give onSuccess([a, b],
  // 1).
  CallJavascriptFunction(callbacks.context, callbacks.onSuccess, [&]() {
    CefRefPtr<CefV8Value> array =
        CefV8Value::CreateArray(static_cast<int>(count));
    for (size_t i = 0; i < count; ++i) {
      array->SetValue(static_cast<int>(i),
                      CefV8Value::CreateString(paths->GetString(i)));
    }
    return CefV8ValueList{array, CefV8Value::CreateInt(selectedFilter)};
  });
}

void ClientV8ExtensionHandler::ExecuteAnalyticsCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(bridge::EqualsAscii(message->GetName(), messages::kAnalyticsCallback));
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  auto it = analyticsCallbacks.find(arguments->GetInt(0));
  if (it == analyticsCallbacks.end())
    return;
  // One entry holds both callbacks, so taking it means that at most one of them runs per event.
  // Either may be empty, since LogEvent stores a null argument as an empty reference.
  const AnalyticsCallbacks callbacks = it->second;
  analyticsCallbacks.erase(it);
  CallJavascriptFunction(
      callbacks.context,
      arguments->GetBool(1) ? callbacks.success : callbacks.fail, nullptr);
}

void ClientV8ExtensionHandler::ExecuteExtractCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(
      bridge::EqualsAscii(message->GetName(), messages::kExtractFileCallback));
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  JavascriptCallback callback;
  if (!TakeEntry(extractCallbacks, arguments->GetInt(0), &callback))
    return;
  // A true flag makes the call callback(null) and leaves index 2 unread; otherwise the page gets
  // the converted value from index 2.
  if (arguments->GetBool(1)) {
    CallJavascriptFunction(callback.context, callback.function, []() {
      return CefV8ValueList{CefV8Value::CreateNull()};
    });
    return;
  }
  CallWithValue(callback, arguments->GetValue(2));
}

void ClientV8ExtensionHandler::ExecuteFileInfoCallback(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefProcessMessage> message) {
  CHECK(bridge::EqualsAscii(message->GetName(), messages::kFileInfoCallback));
  CefRefPtr<CefListValue> arguments = ArgumentsOf(message);
  JavascriptCallback callback;
  if (TakeEntry(fileInfoCallbacks, arguments->GetInt(0), &callback))
    CallWithValue(callback, arguments->GetValue(1));
}

void ClientV8ExtensionHandler::OnContextReleased(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefFrame> /*frame*/,
    CefRefPtr<CefV8Context> context) {
  // Generic because the maps hold different entry types; each needs only a context member.
  auto dropFrom = [&context](auto& map) {
    for (auto it = map.begin(); it != map.end();) {
      // Taken before the erase, which invalidates only the erased entry's iterator in a std::map.
      auto next = std::next(it);
      // Two references to one V8 context can be different CEF objects, so IsSame is used and not a
      // pointer comparison.
      if (context->IsSame(it->second.context))
        map.erase(it);
      it = next;
    }
  };
  dropFrom(fileDialogCallbacks);
  dropFrom(crashListCallbacks);
  // These entries are pointers to objects that judge for themselves: RemoveContext returning false
  // means the object is to be dropped.
  for (auto it = gameCallbacks.begin(); it != gameCallbacks.end();) {
    auto next = std::next(it);
    if (!it->second->RemoveContext(context))
      gameCallbacks.erase(it);
    it = next;
  }
  dropFrom(logListeners);
  dropFrom(readPreferencesCallbacks);
  dropFrom(systemInfoCallbacks);
  dropFrom(analyticsCallbacks);
  dropFrom(extractCallbacks);
  dropFrom(fileInfoCallbacks);
}
