// The renderer side of a web process: the engine's page, document and
// message events turned into the render process handler's calls.
//
// A document's context is made when the engine clears the window object for
// it (before its scripts run) and released at the first of: its "pagehide"
// or "unload" event (navigation, reload, a replaced document, a removed
// frame), a new document in the same frame, and the page's end.

#include <webkit2/webkit-web-extension.h>

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "include/base/cef_logging.h"
#include "include/cef_command_line.h"
#include "src/base/log_sink.h"
#include "src/common/command_line.h"
#include "src/common/process_message_codec.h"
#include "src/common/process_message_internal.h"
#include "src/common/process_message_variant.h"
#include "src/common/request_impl.h"
#include "src/common/scheme_registry.h"
#include "src/renderer/renderer_browser.h"
#include "src/renderer/renderer_clipboard.h"
#include "src/renderer/renderer_process.h"
#include "src/renderer/v8_extension.h"
#include "src/renderer/v8_impl.h"

namespace cef_internal {

namespace {

using ContextPtr = std::shared_ptr<V8ContextState>;

// Holds the browser's id, not a reference, so that a message whose browser goes away while it
// waits is dropped by DrainMessages().
struct PendingMessage {
  int browser_id;
  std::string name;
  CefRefPtr<CefListValue> arguments;
};

// The process's renderer state; RT only.
struct Renderer {
  WebKitWebExtension* extension = nullptr;
  CefRefPtr<CefApp> app;
  CefRefPtr<CefRenderProcessHandler> handler;
  std::map<int, CefRefPtr<CefRendererBrowser>> browsers;
  // The live context of each frame, by frame id.
  std::map<guint64, ContextPtr> contexts;
  std::deque<PendingMessage> messages;
  // Set while DrainMessages() runs: a message that arrives from within a handler joins the queue
  // and is not delivered inside the other's call.
  bool draining = false;
  // Set while an idle callback is waiting, so that a burst of messages adds only one.
  bool drain_scheduled = false;
};

Renderer& State() {
  // Allocated once and never freed, so that no destructor drops these references at process exit.
  static auto* renderer = new Renderer();
  return *renderer;
}

// Set around the helper module's main function; RunRendererProcess() does nothing while it is
// null.
WebKitWebExtension* g_pending_extension = nullptr;

// Takes its own reference: the caller's may be the map entry it erases.
void ReleaseContext(ContextPtr context) {
  // Both document events, a new document and the page's end can ask for the same release. The flag
  // is set before the handler is called, so that a second request, even one made from within the
  // handler, ends here and OnContextReleased comes once.
  if (!context || !context->valid || context->releasing)
    return;
  context->releasing = true;
  Renderer& renderer = State();
  // Searched by context, not by frame id, so that a newer context of the same frame is left in
  // place.
  for (auto it = renderer.contexts.begin(); it != renderer.contexts.end();
       ++it) {
    if (it->second == context) {
      renderer.contexts.erase(it);
      break;
    }
  }
  // The handler comes before the invalidation, so that it is given the context while that still
  // counts as valid.
  if (renderer.handler) {
    renderer.handler->OnContextReleased(context->browser, context->frame,
                                        WrapV8Context(context));
  }
  InvalidateV8ContextState(context);
}

// The document's "pagehide" and "unload" listener; holds the context
// weakly.
void OnDocumentHidden(gpointer data) {
  auto* weak = static_cast<std::weak_ptr<V8ContextState>*>(data);
  // lock() gives null once the state is gone, which ReleaseContext() accepts.
  ReleaseContext(weak->lock());
}

void ListenForRelease(const ContextPtr& context) {
  JSCContext* engine = context->context;
  JSCValue* global = jsc_context_get_global_object(engine);
  for (const char* event : {"pagehide", "unload"}) {
    // Each listener gets a weak pointer of its own on the heap, deleted when the engine drops the
    // function. A strong one would let the document's listener keep the context state alive.
    JSCValue* listener = jsc_value_new_function(
        engine, nullptr, G_CALLBACK(OnDocumentHidden),
        new std::weak_ptr<V8ContextState>(context),
        [](gpointer data) {
          delete static_cast<std::weak_ptr<V8ContextState>*>(data);
        },
        G_TYPE_NONE, 0);
    JSCValue* result = jsc_value_object_invoke_method(
        global, "addEventListener", G_TYPE_STRING, event, JSC_TYPE_VALUE,
        listener, G_TYPE_NONE);
    g_clear_object(&result);
    g_object_unref(listener);
  }
  jsc_context_clear_exception(engine);
  g_object_unref(global);
}

CefRefPtr<CefRendererBrowser> BrowserOf(WebKitWebPage* page) {
  const int id = static_cast<int>(webkit_web_page_get_id(page));
  auto& browsers = State().browsers;
  auto it = browsers.find(id);
  return it == browsers.end() ? nullptr : it->second;
}

void OnWindowObjectCleared(WebKitScriptWorld* world,
                           WebKitWebPage* page,
                           WebKitFrame* frame,
                           gpointer) {
  Renderer& renderer = State();
  CefRefPtr<CefRendererBrowser> browser = BrowserOf(page);
  if (!browser)
    return;
  JSCContext* engine =
      webkit_frame_get_js_context_for_script_world(frame, world);
  if (!engine)
    return;
  const guint64 frame_id = webkit_frame_get_id(frame);
  auto existing = renderer.contexts.find(frame_id);
  if (existing != renderer.contexts.end()) {
    if (existing->second->context == engine && existing->second->valid) {
      // The window of the document before was kept for this one.
      g_object_unref(engine);
      return;
    }
    // The old context goes first, so that the handler hears of its release before the new one's
    // creation. The call erases the map entry, so `existing` must not be used after it.
    ReleaseContext(existing->second);
  }
  ContextPtr context = CreateV8ContextState(engine, browser.get(),
                                            browser->FrameFor(frame).get());
  g_object_unref(engine);
  // Entered before the extensions, the listeners and the handler get their turn, so that a release
  // caused by one of them finds the entry to erase.
  renderer.contexts[frame_id] = context;
  // Extensions are installed ahead of OnContextCreated, so that the handler meets a context that
  // already has them.
  InstallExtensions(context);
  ListenForRelease(context);
  if (renderer.handler) {
    renderer.handler->OnContextCreated(context->browser, context->frame,
                                       WrapV8Context(context));
  }
}

void DrainMessages() {
  Renderer& renderer = State();
  if (renderer.draining)
    return;
  renderer.draining = true;
  while (!renderer.messages.empty()) {
    // Taken off the queue before the handler runs, as the handler may cause further messages to be
    // appended; the loop then picks those up in order.
    PendingMessage pending = std::move(renderer.messages.front());
    renderer.messages.pop_front();
    // Looked up afresh for each message, since the handler of the one before may have led to the
    // page's end.
    auto it = renderer.browsers.find(pending.browser_id);
    if (it == renderer.browsers.end() || !renderer.handler)
      continue;
    // This reference keeps the browser alive through the call even if its map entry is erased
    // meanwhile.
    CefRefPtr<CefRendererBrowser> browser = it->second;
    CefRefPtr<CefProcessMessage> received =
        CreateReceivedMessage(pending.name, pending.arguments, std::string());
    renderer.handler->OnProcessMessageReceived(browser.get(), PID_BROWSER,
                                               received);
    // The message is good for the length of the call only, whatever references the handler has
    // kept.
    InvalidateReceivedMessage(received);
  }
  renderer.draining = false;
}

// Messages are handed over one at a time and never inside a script's call
// into a handler: one that arrives then waits for the main loop.
void ScheduleDrain() {
  Renderer& renderer = State();
  if (NativeCallDepth() == 0 && !renderer.draining) {
    DrainMessages();
    return;
  }
  if (renderer.drain_scheduled)
    return;
  renderer.drain_scheduled = true;
  g_idle_add(
      [](gpointer) -> gboolean {
        // Cleared before the retry: the callback may run in a nested main loop, still inside a
        // script's call, and ScheduleDrain() must then be able to add another one.
        State().drain_scheduled = false;
        ScheduleDrain();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

// A reply goes out in every case. Without a handler, or with parameters of another shape, it
// carries false and the navigation is not cancelled.
bool AnswerNavigation(CefRefPtr<CefRendererBrowser> browser,
                      WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  bool cancel = false;
  if (parameters &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssub)")) &&
      State().handler) {
    const gchar* url = nullptr;
    const gchar* method = nullptr;
    guint32 type = 0;
    gboolean redirect = FALSE;
    // The "&s" strings stay the variant's own: they are valid as long as it is and must not be
    // freed.
    g_variant_get(parameters, "(&s&sub)", &url, &method, &type, &redirect);
    CefRefPtr<CefRequestImpl> request = new CefRequestImpl();
    request->SetURL(url);
    request->SetMethod(method);
    // Comes after the setters, once the URL and method are filled in.
    request->SetReadOnly();
    cancel = State().handler->OnBeforeNavigation(
        browser.get(), browser->GetMainFrame(), request.get(),
        static_cast<cef_navigation_type_t>(type), redirect);
  }
  webkit_user_message_send_reply(
      message, webkit_user_message_new(kBeforeNavigationName,
                                       g_variant_new_boolean(cancel)));
  return true;
}

// TRUE claims the message and FALSE leaves it to the engine's default handling. A damaged process
// message is claimed as well, since its name marks it as one of ours.
gboolean OnPageMessage(WebKitWebPage* page,
                       WebKitUserMessage* message,
                       gpointer) {
  CefRefPtr<CefRendererBrowser> browser = BrowserOf(page);
  const char* name = webkit_user_message_get_name(message);
  if (!browser || !name)
    return FALSE;
  if (g_str_equal(name, kBeforeNavigationName))
    return AnswerNavigation(browser, message);
  if (!g_str_equal(name, kProcessMessageName))
    return FALSE;
  const void* data = nullptr;
  size_t size = 0;
  PendingMessage pending{browser->GetIdentifier(), std::string(), nullptr};
  std::string source_url;
  if (!BytesOfVariant(webkit_user_message_get_parameters(message), &data,
                      &size) ||
      !DecodeProcessMessage(data, size, &pending.name, &source_url,
                            &pending.arguments)) {
    LOG(ERROR) << "A damaged process message from the browser was dropped";
    return TRUE;
  }
  // Queued even when it can be delivered at once, so that it cannot overtake messages still
  // waiting.
  State().messages.push_back(std::move(pending));
  ScheduleDrain();
  return TRUE;
}

// Called by GObject while the page is being disposed of, so the browser is found by the id bound
// at creation and the page itself is not touched.
void OnPageGone(gpointer data, GObject*) {
  Renderer& renderer = State();
  const int id = GPOINTER_TO_INT(data);
  auto it = renderer.browsers.find(id);
  if (it == renderer.browsers.end())
    return;
  CefRefPtr<CefRendererBrowser> browser = it->second;
  // Collected first, because ReleaseContext() erases from the map walked here and calls a handler
  // that may change it further.
  std::vector<ContextPtr> contexts;
  for (const auto& entry : renderer.contexts) {
    if (entry.second->browser && entry.second->browser->GetIdentifier() == id) {
      contexts.push_back(entry.second);
    }
  }
  for (const ContextPtr& context : contexts)
    ReleaseContext(context);
  // The handler hears of the released contexts first and of the browser's end last. The browser
  // leaves the map before OnBrowserDestroyed, so that messages still queued for it are dropped,
  // and is detached only afterwards, as that forgets its frames. It is erased by id because
  // handlers have run since the lookup.
  renderer.browsers.erase(id);
  if (renderer.handler)
    renderer.handler->OnBrowserDestroyed(browser.get());
  browser->Detach();
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  Renderer& renderer = State();
  CefRefPtr<CefRendererBrowser> browser = new CefRendererBrowser(page);
  // Entered before OnBrowserCreated, so that events raised from within the handler already find
  // the browser through BrowserOf().
  renderer.browsers[browser->GetIdentifier()] = browser;
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnPageMessage),
                   nullptr);
  g_object_weak_ref(G_OBJECT(page), OnPageGone,
                    GINT_TO_POINTER(browser->GetIdentifier()));
  if (renderer.handler)
    renderer.handler->OnBrowserCreated(browser.get());
}

// "disable" maps to LOG_FATAL, the level above errors; an unknown word or an absent switch gives
// LOG_INFO.
int SeverityOf(const std::string& name) {
  if (name == "verbose")
    return cef::logging::LOG_VERBOSE;
  if (name == "warning")
    return cef::logging::LOG_WARNING;
  if (name == "error")
    return cef::logging::LOG_ERROR;
  if (name == "disable")
    return cef::logging::LOG_FATAL;
  return cef::logging::LOG_INFO;
}

}  // namespace

void SetPendingWebExtension(void* extension) {
  g_pending_extension = static_cast<WebKitWebExtension*>(extension);
}

bool HasPendingWebExtension() {
  return g_pending_extension != nullptr;
}

int RunRendererProcess(const CefMainArgs& args, CefRefPtr<CefApp> application) {
  Renderer& renderer = State();
  // Takes effect once per process: a second call, or one without a pending extension, changes
  // nothing and also returns 0.
  if (renderer.extension || !g_pending_extension)
    return 0;
  renderer.extension = g_pending_extension;
  // The command line is set up first because the log settings are read from it, and logging comes
  // next so that the application's callbacks already run under those settings.
  InitGlobalCommandLine(args.argc, args.argv);
  CefRefPtr<CefCommandLine> command_line =
      CefCommandLine::GetGlobalCommandLine();
  SetLogFile(command_line->GetSwitchValue("log-file").ToString());
  SetMinLogLevel(SeverityOf(command_line->GetSwitchValue("log-severity")));

  renderer.app = application;
  if (application) {
    // Custom schemes are registered before the render process handler is even asked for, and so
    // before its callbacks run.
    application->OnRegisterCustomSchemes(CreateSchemeRegistrar());
    renderer.handler = application->GetRenderProcessHandler();
  }
  if (renderer.handler) {
    renderer.handler->OnRenderThreadCreated(CefListValue::Create());
    renderer.handler->OnWebKitInitialized();
  }
  HandClipboardToBrowser(renderer.extension);
  // The signals are connected last, so that no page or context reaches the handler before
  // OnWebKitInitialized. The function then returns without a loop of its own: from here on these
  // signals drive the code above.
  g_signal_connect(renderer.extension, "page-created",
                   G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
  return 0;
}

}  // namespace cef_internal
