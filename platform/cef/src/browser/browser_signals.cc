// The engine's signals of a browser's web view and window, turned into the
// client's handler calls. Everything here runs on UI.

#include <gdk/gdkkeysyms.h>

#include "src/base/test_observer.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/browser_popup.h"
#include "src/browser/context_menu_impl.h"
#include "src/browser/frame_impl.h"
#include "src/browser/webkit_errors.h"

namespace {

// The signal connections carry a plain pointer that holds no reference. Each callback therefore
// puts the result in a CefRefPtr first, which keeps the browser alive even if the client drops it
// during the call.
CefBrowserHostImpl* Browser(gpointer data) {
  return static_cast<CefBrowserHostImpl*>(data);
}

// Null when the browser has no client or the client offers no load handler, so callers test the
// result before using it.
CefRefPtr<CefLoadHandler> LoadHandler(CefBrowserHostImpl* browser) {
  CefRefPtr<CefClient> client = browser->client();
  return client ? client->GetLoadHandler() : nullptr;
}

CefRefPtr<CefDisplayHandler> DisplayHandler(CefBrowserHostImpl* browser) {
  CefRefPtr<CefClient> client = browser->client();
  return client ? client->GetDisplayHandler() : nullptr;
}

// Gives 0 while the view has no main resource or no response for it; a page answered with 404
// gives 404.
int HttpStatus(WebKitWebView* view) {
  WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
  WebKitURIResponse* response =
      resource ? webkit_web_resource_get_response(resource) : nullptr;
  return response
             ? static_cast<int>(webkit_uri_response_get_status_code(response))
             : 0;
}

// One plain load reaches the client as OnLoadingStateChange(true), OnLoadStart, OnLoadEnd and
// OnLoadingStateChange(false). WebKit also emits FINISHED after a failed load, so the last two
// follow OnLoadError as well.
void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  CefRefPtr<CefLoadHandler> handler = LoadHandler(browser.get());
  const bool back = webkit_web_view_can_go_back(view);
  const bool forward = webkit_web_view_can_go_forward(view);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      if (handler)
        handler->OnLoadingStateChange(browser.get(), true, back, forward);
      break;
    case WEBKIT_LOAD_COMMITTED:
      // Before the page's scripts run, so that its first requests already
      // see the rules of its origin.
      browser->ApplyCrossOriginRules();
      // CefFrameImpl::LoadURL reads this flag: once it is true, the cross-origin rules wait for
      // the commit of the new page instead of being applied before the load.
      browser->set_has_renderer_document(true);
      if (handler)
        handler->OnLoadStart(browser.get(), browser->main_frame().get(),
                             TT_EXPLICIT);
      break;
    case WEBKIT_LOAD_FINISHED:
      // The observer stands outside the handler check, so it is told of the finished load even
      // when the client has no load handler, and before the client's own calls.
      if (cef_internal::TestObserver* observer =
              cef_internal::GetTestObserver())
        observer->OnLoadFinished(browser->GetIdentifier());
      if (handler) {
        handler->OnLoadEnd(browser.get(), browser->main_frame().get(),
                           HttpStatus(view));
        handler->OnLoadingStateChange(browser.get(), false, back, forward);
      }
      break;
    // Redirects end up here and are not reported.
    default:
      break;
  }
}

// Offers the client the chance to replace the error page. The return value depends on whether
// alternate content was loaded, not on whether a handler was called; without a handler, FALSE
// leaves the engine to show its own page.
gboolean OnLoadFailed(WebKitWebView* /*view*/,
                      WebKitLoadEvent /*event*/,
                      gchar* failing_uri,
                      GError* error,
                      gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  CefRefPtr<CefLoadHandler> handler = LoadHandler(browser.get());
  if (!handler)
    return FALSE;
  const cef_errorcode_t code = cef_internal::ErrorCodeFromGError(error);
  // The flag is true just while OnLoadError runs. A LoadString made by the handler on UI is
  // carried out at once by the frame, so it reaches the browser inside this span, before
  // alternate_loaded() is read below.
  browser->set_in_load_error(true);
  handler->OnLoadError(browser.get(), browser->main_frame().get(), code,
                       cef_internal::ErrorCodeName(code),
                       failing_uri ? failing_uri : "");
  browser->set_in_load_error(false);
  // TRUE keeps the page the handler loaded instead of the engine's own.
  return browser->alternate_loaded() ? TRUE : FALSE;
}

// The certificate and its flags are not looked at: whatever the TLS problem was, the client hears
// the one code ERR_CERT_AUTHORITY_INVALID.
gboolean OnLoadFailedWithTlsErrors(WebKitWebView* /*view*/,
                                   gchar* failing_uri,
                                   GTlsCertificate*,
                                   GTlsCertificateFlags,
                                   gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  CefRefPtr<CefLoadHandler> handler = LoadHandler(browser.get());
  if (handler) {
    handler->OnLoadError(
        browser.get(), browser->main_frame().get(), ERR_CERT_AUTHORITY_INVALID,
        cef_internal::ErrorCodeName(ERR_CERT_AUTHORITY_INVALID),
        failing_uri ? failing_uri : "");
  }
  // The certificate is never accepted.
  return FALSE;
}

// WebKit returns null for a page without a title, which the client receives as an empty string.
void OnTitleChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  const char* title = webkit_web_view_get_title(view);
  if (CefRefPtr<CefDisplayHandler> handler = DisplayHandler(browser.get()))
    handler->OnTitleChange(browser.get(), title ? title : "");
}

// The uri property also changes without a new load, for instance when a script uses
// history.pushState, so OnAddressChange may come with no OnLoadStart beside it.
void OnUriChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  const char* uri = webkit_web_view_get_uri(view);
  if (CefRefPtr<CefDisplayHandler> handler = DisplayHandler(browser.get()))
    handler->OnAddressChange(browser.get(), browser->main_frame().get(),
                             uri ? uri : "");
}

// WebKit emits "close" when a page's script calls window.close(). The window is not destroyed
// here; the browser decides what follows.
void OnClose(WebKitWebView*, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  browser->OnPageClosed();
}

// WebKit expects a new view or null at once. Null means that no view was made, so the opening
// script gets no window object even if a popup browser appears later.
GtkWidget* OnCreate(WebKitWebView*,
                    WebKitNavigationAction* action,
                    gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  cef_internal::RequestPopup(browser.get(), action);
  // The popup, if allowed, is created later as a browser of its own.
  return nullptr;
}

// Collects what lies under the pointer and lets the client edit the menu. Link and image are
// tested separately, so a linked picture fills both link_url and source_url. The result is
// inverted at the end: an emptied menu makes RunBeforeContextMenu return false, and TRUE goes to
// the engine.
gboolean OnContextMenu(WebKitWebView*,
                       WebKitContextMenu* menu,
                       GdkEvent* event,
                       WebKitHitTestResult* hit_test,
                       gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  cef_internal::ContextMenuTarget target;
  target.type_flags = cef_internal::TypeFlagsFromHitTest(hit_test);
  gdouble x = 0, y = 0;
  // A menu opened without an event, or by one that has no coordinates, keeps the position 0,0.
  // Fractions are cut off: 12.7 becomes 12.
  if (event && gdk_event_get_coords(event, &x, &y)) {
    target.x = static_cast<int>(x);
    target.y = static_cast<int>(y);
  }
  if (hit_test && webkit_hit_test_result_context_is_link(hit_test))
    target.link_url = webkit_hit_test_result_get_link_uri(hit_test);
  if (hit_test && webkit_hit_test_result_context_is_image(hit_test))
    target.source_url = webkit_hit_test_result_get_image_uri(hit_test);
  // TRUE stops the engine from showing the (now empty) menu.
  return cef_internal::RunBeforeContextMenu(browser.get(), menu, target) ? FALSE
                                                                         : TRUE;
}

void OnWebProcessTerminated(WebKitWebView*,
                            WebKitWebProcessTerminationReason reason,
                            gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  // Cleared before the client is told, so a LoadURL made from OnRenderProcessTerminated already
  // applies the rules of its address ahead of the load.
  browser->set_has_renderer_document(false);
  CefRefPtr<CefClient> client = browser->client();
  CefRefPtr<CefRequestHandler> handler =
      client ? client->GetRequestHandler() : nullptr;
  // Everything but a crash, such as passing the memory limit, is reported as
  // TS_PROCESS_WAS_KILLED.
  if (handler) {
    handler->OnRenderProcessTerminated(browser.get(),
                                       reason == WEBKIT_WEB_PROCESS_CRASHED
                                           ? TS_PROCESS_CRASHED
                                           : TS_PROCESS_WAS_KILLED);
  }
}

// TRUE keeps the window open. FALSE lets GTK go on to destroy it, which then brings OnDestroy.
gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  return browser->OnWindowDeleteRequested() ? TRUE : FALSE;
}

// The local reference matters most here: it keeps the browser valid until OnWindowDestroyed has
// returned, whatever references are dropped on the way.
void OnDestroy(GtkWidget*, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  browser->OnWindowDestroyed();
}

// A CEF key event for a GDK key event; the Windows key code is left 0
// except for the keys the launcher can meet in handlers.
CefKeyEvent KeyEventFromGdk(const GdkEventKey* key) {
  // Letters get the code of their capital: c gives 'A' + 2 = 67, the same as C. The keyvals of
  // capitals and digits equal their ASCII codes, so those are taken over unchanged.
  CefKeyEvent event;
  event.type =
      key->type == GDK_KEY_PRESS ? KEYEVENT_RAWKEYDOWN : KEYEVENT_KEYUP;
  // GDK reports the modifiers as they were just before the event, so pressing Shift alone comes
  // without the shift flag, while releasing it comes with the flag.
  if (key->state & GDK_SHIFT_MASK)
    event.modifiers |= EVENTFLAG_SHIFT_DOWN;
  if (key->state & GDK_CONTROL_MASK)
    event.modifiers |= EVENTFLAG_CONTROL_DOWN;
  if (key->state & GDK_MOD1_MASK)
    event.modifiers |= EVENTFLAG_ALT_DOWN;
  if (key->state & GDK_LOCK_MASK)
    event.modifiers |= EVENTFLAG_CAPS_LOCK_ON;
  event.native_key_code = key->hardware_keycode;
  // char16 holds 16 bits, so a character above U+FFFF becomes 0 rather than a wrong one: U+1F600
  // would be cut to U+F600. Keys without a character, such as F5, also give 0.
  const guint32 unicode = gdk_keyval_to_unicode(key->keyval);
  event.character = static_cast<char16>(unicode <= 0xFFFF ? unicode : 0);
  event.unmodified_character = event.character;
  // Capitals and digits are their own key codes, a branch for each range.
  // NOLINTBEGIN(bugprone-branch-clone)
  if (key->keyval >= GDK_KEY_a && key->keyval <= GDK_KEY_z)
    event.windows_key_code = 'A' + static_cast<int>(key->keyval - GDK_KEY_a);
  else if (key->keyval >= GDK_KEY_A && key->keyval <= GDK_KEY_Z)
    event.windows_key_code = static_cast<int>(key->keyval);
  else if (key->keyval >= GDK_KEY_0 && key->keyval <= GDK_KEY_9)
    event.windows_key_code = static_cast<int>(key->keyval);
  // NOLINTEND(bugprone-branch-clone)
  return event;
}

CefRefPtr<CefKeyboardHandler> KeyboardHandler(CefBrowserHostImpl* browser) {
  CefRefPtr<CefClient> client = browser->client();
  return client ? client->GetKeyboardHandler() : nullptr;
}

// Runs before the window hands the key to the web view.
gboolean OnKeyBefore(GtkWidget*, GdkEventKey* key, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  CefRefPtr<CefKeyboardHandler> handler = KeyboardHandler(browser.get());
  if (!handler)
    return FALSE;
  // OnPreKeyEvent needs somewhere to write this, but the value is not read afterwards; the return
  // value alone decides whether the key goes on.
  bool is_shortcut = false;
  // TRUE ends the emission: the window does not pass the key to the web view, and OnKeyAfter is
  // not reached.
  return handler->OnPreKeyEvent(browser.get(), KeyEventFromGdk(key),
                                reinterpret_cast<GdkEvent*>(key), &is_shortcut)
             ? TRUE
             : FALSE;
}

// Runs when neither the window nor the view consumed the key.
gboolean OnKeyAfter(GtkWidget*, GdkEventKey* key, gpointer data) {
  CefRefPtr<CefBrowserHostImpl> browser = Browser(data);
  CefRefPtr<CefKeyboardHandler> handler = KeyboardHandler(browser.get());
  if (!handler)
    return FALSE;
  // A key that nobody consumes has already been through OnKeyBefore, so the client sees it twice,
  // first in OnPreKeyEvent and then here, with the same translated event.
  return handler->OnKeyEvent(browser.get(), KeyEventFromGdk(key),
                             reinterpret_cast<GdkEvent*>(key))
             ? TRUE
             : FALSE;
}

}  // namespace

// The view and the window must both exist by now. The connections take no reference to the
// browser, so it has to outlive them.
void ConnectBrowserSignals(CefBrowserHostImpl* browser) {
  WebKitWebView* view = browser->web_view();
  GtkWindow* window = browser->window();
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), browser);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), browser);
  g_signal_connect(view, "load-failed-with-tls-errors",
                   G_CALLBACK(OnLoadFailedWithTlsErrors), browser);
  g_signal_connect(view, "notify::title", G_CALLBACK(OnTitleChanged), browser);
  g_signal_connect(view, "notify::uri", G_CALLBACK(OnUriChanged), browser);
  g_signal_connect(view, "close", G_CALLBACK(OnClose), browser);
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), browser);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), browser);
  g_signal_connect(view, "web-process-terminated",
                   G_CALLBACK(OnWebProcessTerminated), browser);
  ConnectNavigationSignals(browser);
  ConnectProcessMessageSignals(browser);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDeleteEvent), browser);
  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), browser);
  // Press and release share a callback; KeyEventFromGdk tells them apart by the GDK event type.
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKeyBefore), browser);
  g_signal_connect(window, "key-release-event", G_CALLBACK(OnKeyBefore),
                   browser);
  // Connecting "after" places the callback behind the window's default handler, which is what
  // offers the key to the focused widget. With a plain connect, OnKeyEvent would come before the
  // page had its turn.
  g_signal_connect_after(window, "key-press-event", G_CALLBACK(OnKeyAfter),
                         browser);
  g_signal_connect_after(window, "key-release-event", G_CALLBACK(OnKeyAfter),
                         browser);
}
