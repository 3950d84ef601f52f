// The bare side's web-extension module: the least the engine needs for the
// same work. bareCall(cb) sends a user message to the view and calls cb when
// the answer comes; bareListen(fn) calls fn with the six strings of every
// row message. One page, the default script world.

#include <webkit2/webkit-web-extension.h>

namespace {

JSCValue* g_pending = nullptr;   // the callback waiting for an answer
JSCValue* g_listener = nullptr;  // the row listener
// Borrowed, without a reference of its own; set when the window object is cleared, which comes
// before the page's script can call bareCall.
WebKitWebPage* g_page = nullptr;

// One slot is enough because the page starts a round trip only after the previous answer. The
// reference taken here keeps the callback alive after this call returns, until OnMessage releases
// it.
void BareCall(JSCValue* callback, gpointer) {
  g_clear_object(&g_pending);
  g_pending = JSC_VALUE(g_object_ref(callback));
  webkit_web_page_send_message_to_view(
      g_page, webkit_user_message_new("bare.call", nullptr), nullptr, nullptr,
      nullptr);
}

void BareListen(JSCValue* listener, gpointer) {
  g_clear_object(&g_listener);
  g_listener = JSC_VALUE(g_object_ref(listener));
}

gboolean OnMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  if (g_str_equal(name, "bare.answer") && g_pending) {
    JSCValue* callback = g_pending;
    // The slot is emptied before the call because the callback usually starts the next round trip,
    // which stores a new callback here. Clearing it afterwards would throw that one away and the
    // run would stall.
    g_pending = nullptr;
    JSCValue* result = jsc_value_function_call(callback, G_TYPE_NONE);
    g_clear_object(&result);
    g_object_unref(callback);
    return TRUE;
  }
  if (g_str_equal(name, "bare.row") && g_listener) {
    GVariant* row = webkit_user_message_get_parameters(message);
    const gchar* s[6];
    // The "&s" format borrows the strings from the message's variant, so they are not freed here
    // and hold only while the message lives.
    g_variant_get(row, "(&s&s&s&s&s&s)", &s[0], &s[1], &s[2], &s[3], &s[4],
                  &s[5]);
    // The arguments are pairs of type and value, and the closing G_TYPE_NONE ends the list.
    JSCValue* result = jsc_value_function_call(
        g_listener, G_TYPE_STRING, s[0], G_TYPE_STRING, s[1], G_TYPE_STRING,
        s[2], G_TYPE_STRING, s[3], G_TYPE_STRING, s[4], G_TYPE_STRING, s[5],
        G_TYPE_NONE);
    g_clear_object(&result);
    return TRUE;
  }
  return FALSE;
}

// Runs for each fresh window object, before the page's own scripts, so that they find both
// functions defined. The context keeps the functions once they are set, which lets the local
// references go at the end.
void OnWindowObjectCleared(WebKitScriptWorld* world,
                           WebKitWebPage* page,
                           WebKitFrame* frame,
                           gpointer) {
  g_page = page;
  JSCContext* context =
      webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* call =
      jsc_value_new_function(context, "bareCall", G_CALLBACK(BareCall), nullptr,
                             nullptr, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
  jsc_context_set_value(context, "bareCall", call);
  JSCValue* listen =
      jsc_value_new_function(context, "bareListen", G_CALLBACK(BareListen),
                             nullptr, nullptr, G_TYPE_NONE, 1, JSC_TYPE_VALUE);
  jsc_context_set_value(context, "bareListen", listen);
  g_object_unref(call);
  g_object_unref(listen);
  g_object_unref(context);
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnMessage),
                   nullptr);
}

}  // namespace

// WebKit looks this entry point up by its name, hence the C linkage and the export. Both signals
// are connected here, ahead of the first page.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(
    WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated),
                   nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), nullptr);
}
