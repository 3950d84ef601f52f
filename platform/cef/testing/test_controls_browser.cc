#include <cairo.h>

#include <memory>

#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_threads.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/browser_registry.h"
#include "src/browser/context_menu_impl.h"
#include "src/browser/gtk_util.h"
#include "testing/test_controls_state.h"

namespace cef_test {

namespace {

// An unchecked downcast: the browser must really be a CefBrowserHostImpl. A RecordingBrowser, for
// one, must not be passed to these controls.
CefBrowserHostImpl* Impl(CefRefPtr<CefBrowser> browser) {
  return static_cast<CefBrowserHostImpl*>(browser.get());
}

// Null for a null browser as well as for one without a view, so callers need a single test.
WebKitWebView* ViewOf(CefRefPtr<CefBrowser> browser) {
  return browser ? Impl(browser)->web_view() : nullptr;
}

// A JavaScript string literal for `text`.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up are not negative; as plain char they could fall
  // under the control character test below and be escaped one by one.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>') {
      char buffer[8];
      g_snprintf(buffer, sizeof(buffer), "\\u%04x", c);
      out += buffer;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Shared with a callback that may come after the waiter gave up.
struct Pending {
  // Set whether the operation succeeded or failed; it ends the wait, and ok tells the two apart.
  bool done = false;
  bool ok = false;
  // For a script, the result or the error message. For a snapshot it goes the other way and
  // carries the target path to the callback.
  std::string text;
};

void OnJavaScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes over the heap-allocated shared_ptr made by the caller. Pending thus lives until this
  // callback ends, even if the waiter has left, and is then released on every return path.
  std::unique_ptr<std::shared_ptr<Pending>> holder(
      static_cast<std::shared_ptr<Pending>*>(data));
  Pending& pending = **holder;
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(
      WEBKIT_WEB_VIEW(source), result, &error);
  pending.done = true;
  if (!value) {
    pending.text = error ? error->message : "no result";
    g_clear_error(&error);
    return;
  }
  pending.ok = true;
  // undefined has no JSON form, so it is given as a word.
  if (jsc_value_is_undefined(value)) {
    pending.text = "undefined";
  } else {
    // Results are JSON, so the string hi comes back with its quotes, as "hi", and the number 3 as
    // 3. A value without a JSON form falls back to its plain string. Only one of the two strings
    // is ever allocated, and `text` points to it, so one g_free is enough.
    char* json = jsc_value_to_json(value, 0);
    char* text = json ? json : jsc_value_to_string(value);
    pending.text = text ? text : "";
    g_free(text);
  }
  g_object_unref(value);
}

void OnSnapshotDone(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<Pending>> holder(
      static_cast<std::shared_ptr<Pending>*>(data));
  Pending& pending = **holder;
  pending.done = true;
  cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(
      WEBKIT_WEB_VIEW(source), result, nullptr);
  // No GError is requested; a failed snapshot shows as a null surface and leaves ok false.
  if (!surface)
    return;
  pending.ok = cairo_surface_write_to_png(surface, pending.text.c_str()) ==
               CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
}

}  // namespace

size_t LiveBrowserCount() {
  return cef_internal::AllBrowsers().size();
}

std::vector<WindowState> ListWindows() {
  std::vector<WindowState> windows;
  for (const auto& browser : cef_internal::AllBrowsers()) {
    WebKitWebView* view = browser->web_view();
    GtkWindow* window = browser->window();
    // A browser without a view or window is left out, so the list can be shorter than
    // LiveBrowserCount says.
    if (!view || !window)
      continue;
    WindowState state;
    state.browser = browser.get();
    state.identifier = browser->GetIdentifier();
    // The address and titles can be null, for instance before anything has loaded, and a
    // std::string must not be built from null.
    const char* uri = webkit_web_view_get_uri(view);
    state.url = uri ? uri : "";
    const char* title = webkit_web_view_get_title(view);
    state.page_title = title ? title : "";
    const char* window_title = gtk_window_get_title(window);
    state.window_title = window_title ? window_title : "";
    gtk_window_get_size(window, &state.width, &state.height);
    windows.push_back(state);
  }
  return windows;
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  return RunUIUntil(done, std::chrono::milliseconds(timeout_ms));
}

// Waits for a load that no earlier successful call has accounted for, so one that finished before
// the call counts too. With 1 seen and 2 finished it returns at once.
bool WaitForLoadFinished(CefRefPtr<CefBrowser> browser, int timeout_ms) {
  if (!browser)
    return false;
  const int id = browser->GetIdentifier();
  cef_test_internal::State& state = cef_test_internal::GetState();
  const int before = state.loads_seen[id];
  const bool ok = WaitUntil([&]() { return state.loads_finished[id] > before; },
                            timeout_ms);
  // Catches up with all finished loads, not just one: with 1 seen and 3 finished, both new loads
  // are used up. After a time-out nothing is used up.
  if (ok)
    state.loads_seen[id] = state.loads_finished[id];
  return ok;
}

bool RunJavaScript(CefRefPtr<CefBrowser> browser,
                   const std::string& script,
                   std::string* result,
                   int timeout_ms,
                   std::string* error) {
  WebKitWebView* view = ViewOf(browser);
  if (!view) {
    if (error)
      *error = "no such browser";
    return false;
  }
  // The callback gets its own shared_ptr to the result. A time-out does not cancel the script, so
  // the callback may still come later and write to it.
  auto pending = std::make_shared<Pending>();
  webkit_web_view_evaluate_javascript(
      view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
      nullptr, nullptr, OnJavaScriptDone,
      new std::shared_ptr<Pending>(pending));
  if (!WaitUntil([&]() { return pending->done; }, timeout_ms)) {
    if (error)
      *error = "time-out";
    return false;
  }
  if (!pending->ok) {
    if (error)
      *error = pending->text;
    return false;
  }
  if (result)
    *result = pending->text;
  return true;
}

// Goes through the window's delete-event, as its close button does, so a handler can refuse. The
// window may still exist on return.
void CloseWindowAsUser(CefRefPtr<CefBrowser> browser) {
  if (GtkWindow* window = browser ? Impl(browser)->window() : nullptr)
    gtk_window_close(window);
}

bool GoBack(CefRefPtr<CefBrowser> browser) {
  WebKitWebView* view = ViewOf(browser);
  if (!view || !webkit_web_view_can_go_back(view))
    return false;
  // This only starts the navigation; true does not mean that the page has loaded.
  webkit_web_view_go_back(view);
  return true;
}

bool GoForward(CefRefPtr<CefBrowser> browser) {
  WebKitWebView* view = ViewOf(browser);
  if (!view || !webkit_web_view_can_go_forward(view))
    return false;
  webkit_web_view_go_forward(view);
  return true;
}

void TriggerPopup(CefRefPtr<CefBrowser> browser,
                  const std::string& url,
                  PopupTrigger trigger) {
  WebKitWebView* view = ViewOf(browser);
  if (!view)
    return;
  std::string script;
  if (trigger == PopupTrigger::kWindowOpen) {
    // The trailing undefined keeps the new window object from being the script's result.
    script = "window.open(" + Quote(url) + "); undefined";
  } else {
    // The function keeps `a` out of the page's global scope. The link is added to the document and
    // then clicked by script.
    script =
        "(function(){var a=document.createElement('a');a.href=" + Quote(url) +
        ";a.target='_blank';a.textContent='x';"
        "document.body.appendChild(a);a.click();})()";
  }
  // A length of -1 means the script is null-terminated. Without a callback, its result and errors
  // are dropped, so tests must watch for the popup itself.
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

namespace {

// Shift, Control and Alt are carried over and other flags dropped. Shift with Control gives 1 | 4
// = 5.
guint GdkState(int modifiers) {
  guint state = 0;
  if (modifiers & EVENTFLAG_SHIFT_DOWN)
    state |= GDK_SHIFT_MASK;
  if (modifiers & EVENTFLAG_CONTROL_DOWN)
    state |= GDK_CONTROL_MASK;
  if (modifiers & EVENTFLAG_ALT_DOWN)
    state |= GDK_MOD1_MASK;
  return state;
}

}  // namespace

// Sends a press and a release straight to the window widget, bypassing the window system. True
// means that both were sent, not that anything handled them.
bool PressKey(CefRefPtr<CefBrowser> browser, unsigned keyval, int modifiers) {
  GtkWindow* window = browser ? Impl(browser)->window() : nullptr;
  GdkWindow* gdk_window =
      window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  if (!gdk_window)
    return false;
  GdkDisplay* display = gdk_window_get_display(gdk_window);
  GdkDevice* keyboard =
      gdk_seat_get_keyboard(gdk_display_get_default_seat(display));
  GdkKeymapKey* keys = nullptr;
  gint n_keys = 0;
  // Stays 0 if the keymap has no key for keyval; the event then carries the keyval alone.
  guint16 hardware = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display),
                                        keyval, &keys, &n_keys) &&
      n_keys > 0) {
    hardware = static_cast<guint16>(keys[0].keycode);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops a reference to the window, so the event needs one of its own.
    event->key.window = GDK_WINDOW(g_object_ref(gdk_window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.state = GdkState(modifiers);
    event->key.keyval = keyval;
    event->key.hardware_keycode = hardware;
    gdk_event_set_device(event, keyboard);
    gtk_widget_event(GTK_WIDGET(window), event);
    gdk_event_free(event);
  }
  return true;
}

bool ClickAt(CefRefPtr<CefBrowser> browser,
             int x,
             int y,
             int button,
             int modifiers) {
  WebKitWebView* view = ViewOf(browser);
  GdkWindow* window = view ? gtk_widget_get_window(GTK_WIDGET(view)) : nullptr;
  if (!window)
    return false;
  const guint state = GdkState(modifiers);
  GdkDevice* pointer = gdk_seat_get_pointer(
      gdk_display_get_default_seat(gdk_window_get_display(window)));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(window));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = x;
    event->button.y_root = y;
    event->button.button = static_cast<guint>(button);
    // GDK's state describes the moment before the event, so the button's bit is missing from the
    // press and present in the release. A Shift click with button 1 has state 0x001, then 0x101.
    event->button.state = type == GDK_BUTTON_RELEASE
                              ? state | (button == 1   ? GDK_BUTTON1_MASK
                                         : button == 2 ? GDK_BUTTON2_MASK
                                                       : GDK_BUTTON3_MASK)
                              : state;
    gdk_event_set_device(event, pointer);
    gtk_widget_event(GTK_WIDGET(view), event);
    gdk_event_free(event);
  }
  return true;
}

// Builds a stock menu for the flags, passes it through RunBeforeContextMenu and returns the number
// of items left, or 0 if it is not to be shown. Nothing appears on screen.
int ShowContextMenu(CefRefPtr<CefBrowser> browser, int type_flags) {
  if (!ViewOf(browser))
    return 0;
  WebKitContextMenu* menu = webkit_context_menu_new();
  auto add = [menu](WebKitContextMenuAction action) {
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_stock_action(action));
  };
  // Editable wins over selection: with both flags set, the menu has Cut, Copy and Paste.
  if (type_flags & CM_TYPEFLAG_EDITABLE) {
    add(WEBKIT_CONTEXT_MENU_ACTION_CUT);
    add(WEBKIT_CONTEXT_MENU_ACTION_COPY);
    add(WEBKIT_CONTEXT_MENU_ACTION_PASTE);
  } else if (type_flags & CM_TYPEFLAG_SELECTION) {
    add(WEBKIT_CONTEXT_MENU_ACTION_COPY);
  } else {
    add(WEBKIT_CONTEXT_MENU_ACTION_GO_BACK);
    add(WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD);
    add(WEBKIT_CONTEXT_MENU_ACTION_RELOAD);
  }
  cef_internal::ContextMenuTarget target;
  target.type_flags = type_flags;
  const bool shown =
      cef_internal::RunBeforeContextMenu(Impl(browser), menu, target);
  // Counted after the call, so items it added or removed are reflected, and before the menu is
  // released.
  const int count =
      shown ? static_cast<int>(webkit_context_menu_get_n_items(menu)) : 0;
  g_object_unref(menu);
  return count;
}

bool WriteSnapshot(CefRefPtr<CefBrowser> browser,
                   const std::string& png_path,
                   int timeout_ms) {
  WebKitWebView* view = ViewOf(browser);
  if (!view)
    return false;
  auto pending = std::make_shared<Pending>();
  pending->text = png_path;
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
      nullptr, OnSnapshotDone, new std::shared_ptr<Pending>(pending));
  // ok is read only once the callback has run; a time-out gives false even if the file is written
  // later.
  return WaitUntil([&]() { return pending->done; }, timeout_ms) && pending->ok;
}

}  // namespace cef_test
