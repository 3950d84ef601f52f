// The native side of the page's ZOZevazuze object in the renderer: Execute
// checks each call, stores the page's callbacks under their keys and sends
// the request to the browser process; the reply handlers find the callbacks
// again and call them in their own contexts. One per renderer process,
// owned by LauncherAppRenderer; everything runs on the renderer's main
// thread, without locks. Page script called from here may re-enter (new
// calls, or a context's release), so every call into it holds its own
// references and touches no map entry afterwards.

#ifndef LAUNCHER_SRC_SHARED_UI_CLIENTV8EXTENSIONHANDLER_H_
#define LAUNCHER_SRC_SHARED_UI_CLIENTV8EXTENSIONHANDLER_H_

#include <map>
#include <memory>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"
#include "shared/ui/JavascriptCallback.h"
#include "shared/ui/JavascriptGameCallbacks.h"

class LauncherAppRenderer;

class ClientV8ExtensionHandler : public CefV8Handler {
 public:
  // The source of the "v8/OrvantiLauncher" extension: the ZOZevazuze object
  // and its 22 functions.
  static const char EXTENSION_SOURCE[];

  // `app` is the owner; it is not kept alive by this reference.
  explicit ClientV8ExtensionHandler(LauncherAppRenderer* app);
  ~ClientV8ExtensionHandler() override;

  // CefV8Handler methods:
  // Calls from a document that is not of "orvanti://launcher/" are refused
  // (undefined, nothing stored or sent), as are unknown names and wrong
  // arguments; only openFileDialog and searchPage throw, and
  // createGameInstance and logEvent for a value too large to send.
  bool Execute(const CefString& name,
               CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval,
               CefString& exception) override;

  // Reply handlers, called by LauncherAppRenderer by message name.
  // ExecuteGameCallback checks the name itself and returns whether it was
  // "game_callback"; the others must be given their own name.
  bool ExecuteGameCallback(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefProcessMessage> message);
  void ExecuteGameLogCallback(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefProcessMessage> message);
  void ExecuteCrashListCallback(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefProcessMessage> message);
  void ExecuteReadPreferencesCallback(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefProcessMessage> message);
  void ExecuteSystemInfoCallback(CefRefPtr<CefBrowser> browser,
                                 CefRefPtr<CefProcessMessage> message);
  void ExecuteDialogCallback(CefRefPtr<CefBrowser> browser,
                             CefRefPtr<CefProcessMessage> message);
  void ExecuteAnalyticsCallback(CefRefPtr<CefBrowser> browser,
                                CefRefPtr<CefProcessMessage> message);
  void ExecuteExtractCallback(CefRefPtr<CefBrowser> browser,
                              CefRefPtr<CefProcessMessage> message);
  void ExecuteFileInfoCallback(CefRefPtr<CefBrowser> browser,
                               CefRefPtr<CefProcessMessage> message);

  // Drops every entry bound to `context`, in every map.
  void OnContextReleased(CefRefPtr<CefBrowser> browser,
                         CefRefPtr<CefFrame> frame,
                         CefRefPtr<CefV8Context> context);

  // The name of every message the native functions send to the browser
  // process, and of the renderer's answer to log rows: what the browser's
  // dispatch must know.
  static std::vector<const char*> SentMessageNames();

 private:
  // One call of a native function, as Execute hands it to the function's
  // entry: the calling context, the page's arguments, what the call returns
  // or throws, and the entry's pattern and request.
  struct Call {
    CefRefPtr<CefV8Context> context;
    const CefV8ValueList& arguments;
    CefRefPtr<CefV8Value>& retval;
    CefString& exception;
    const char* pattern;
    const char* request;
  };
  // A native function of the extension: its name, the arguments it takes
  // (as ArgumentsMatch reads them: other arguments are refused before it
  // runs), the request it sends (null for none) and what it does, which
  // returns what Execute returns.
  struct NativeFunction {
    const char* name;
    const char* pattern;
    const char* request;
    bool (ClientV8ExtensionHandler::*run)(const Call& call);
  };
  static const NativeFunction kNativeFunctions[];

  struct DialogCallbacks {
    CefRefPtr<CefV8Context> context;
    CefRefPtr<CefV8Value> onSuccess;
    CefRefPtr<CefV8Value> onCancelled;  // may be empty
    int id;  // the request's; only a reply of this id is theirs
  };
  struct AnalyticsCallbacks {
    CefRefPtr<CefV8Context> context;
    CefRefPtr<CefV8Value> success;  // may be empty
    CefRefPtr<CefV8Value> fail;     // may be empty
  };
  using CallbackMap = std::map<int, JavascriptCallback>;

  // The native functions of one line or two (ClientV8ExtensionHandler.cc):
  // one that sends its arguments as they are; those that first store their
  // callback, the last argument, under a counter of their own (SendKeyed
  // sends the counter's value and the arguments before the callback); and
  // those that answer in the renderer.
  bool SendArguments(const Call& call);
  bool SendKeyed(const Call& call, CallbackMap& map, int key);
  bool ReadPreferences(const Call& call);
  bool GetSystemInfo(const Call& call);
  bool GetFileInfo(const Call& call);
  bool GetCrashedInstances(const Call& call);
  bool ExtractFile(const Call& call);
  bool SetLogListener(const Call& call);
  bool RemoveLogListener(const Call& call);
  bool SetClipboard(const Call& call);
  bool Sha1(const Call& call);

  // The native functions whose arguments need more than a type test
  // (ClientV8ExtensionHandlerArguments.cc). The three that read the page's
  // objects run its getters, which may re-enter the bridge or release the
  // calling context: they read every value first, then store and send only
  // while the context lives. A structured value past its ConversionBudget
  // makes the call throw, with nothing stored or sent.
  bool CreateGameInstance(const Call& call);
  bool OpenFileDialog(const Call& call);
  bool LogEvent(const Call& call);
  bool SearchPage(const Call& call);

  // Takes the one-shot entry under `key` out of `map` (before any script
  // runs); false when there is none.
  static bool TakeEntry(CallbackMap& map, int key, JavascriptCallback* entry);

  LauncherAppRenderer* app;
  std::map<int, DialogCallbacks> fileDialogCallbacks;
  CallbackMap crashListCallbacks;
  std::map<int, std::unique_ptr<JavascriptGameCallbacks>> gameCallbacks;
  CallbackMap logListeners;
  CallbackMap readPreferencesCallbacks;
  CallbackMap systemInfoCallbacks;
  std::map<int, AnalyticsCallbacks> analyticsCallbacks;
  CallbackMap extractCallbacks;
  CallbackMap fileInfoCallbacks;

  IMPLEMENT_REFCOUNTING(ClientV8ExtensionHandler);
};

#endif  // LAUNCHER_SRC_SHARED_UI_CLIENTV8EXTENSIONHANDLER_H_
