/*
 * Turns a page's request for a new window into a popup browser in three hops. RequestPopup copies
 * the request on UI, AskBeforePopup puts it to the opener's life-span handler on IO, and
 * CreatePopup builds the browser back on UI. The opener or the context may go away between hops,
 * so each later step checks again and quietly drops the popup.
 */
#include "src/browser/browser_popup.h"

#include <string>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/browser/app_context.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/gtk_util.h"

namespace cef_internal {

namespace {

// What the page asked for, copied off the engine's action.
struct PopupRequest {
  std::string url;
  std::string frame_name;
  cef_window_open_disposition_t disposition = WOD_NEW_POPUP;
  bool user_gesture = false;
};

// Only link clicks are sorted by button and keys; other navigations, such as a script's
// window.open, count as popups. Ctrl+click gives a background tab, Ctrl+Shift+click a foreground
// tab, Shift+click a window and a plain click a foreground tab.
cef_window_open_disposition_t DispositionOf(WebKitNavigationAction* action) {
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const guint button = webkit_navigation_action_get_mouse_button(action);
  if (webkit_navigation_action_get_navigation_type(action) !=
      WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return WOD_NEW_POPUP;
  }
  if (button == 2 || (modifiers & GDK_CONTROL_MASK))
    return (modifiers & GDK_SHIFT_MASK) ? WOD_NEW_FOREGROUND_TAB
                                        : WOD_NEW_BACKGROUND_TAB;
  if (modifiers & GDK_SHIFT_MASK)
    return WOD_NEW_WINDOW;
  return WOD_NEW_FOREGROUND_TAB;
}

// On UI: the handler let the popup through.
void CreatePopup(CefWindowInfo window_info,
                 CefRefPtr<CefClient> client,
                 std::string url,
                 CefBrowserSettings settings) {
  // The context may have shut down while the handler was being asked.
  if (!IsContextInitialized())
    return;
  CefBrowserHostImpl::Create(window_info, client, url, settings, true);
}

// On IO: asks the opener's life-span handler.
void AskBeforePopup(CefRefPtr<CefBrowserHostImpl> opener,
                    PopupRequest request) {
  CefRefPtr<CefClient> client = opener->client();
  if (!client)
    return;  // the opener closed meanwhile
  CefWindowInfo window_info;
  CefBrowserSettings settings;
  CefPopupFeatures features;
  // The popup shares the opener's client unless OnBeforePopup puts another one in its place.
  CefRefPtr<CefClient> popup_client = client;
  bool no_javascript_access = false;
  if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler()) {
    if (handler->OnBeforePopup(opener.get(), opener->main_frame().get(),
                               request.url, request.frame_name,
                               request.disposition, request.user_gesture,
                               features, window_info, popup_client, settings,
                               &no_javascript_access)) {
      return;  // cancelled
    }
  }
  // The values are captured by copy because this function returns before the main loop runs the
  // task.
  RunLaterOnMainLoop([window_info, popup_client, request, settings]() {
    CreatePopup(window_info, popup_client, request.url, settings);
  });
}

}  // namespace

void RequestPopup(CefBrowserHostImpl* opener, WebKitNavigationAction* action) {
  // The strings are copied now, since the action belongs to the engine and is not kept for the
  // later steps.
  PopupRequest request;
  WebKitURIRequest* uri_request = webkit_navigation_action_get_request(action);
  const char* uri =
      uri_request ? webkit_uri_request_get_uri(uri_request) : nullptr;
  request.url = uri ? uri : "";
  const char* name = webkit_navigation_action_get_frame_name(action);
  request.frame_name = name ? name : "";
  request.disposition = DispositionOf(action);
  request.user_gesture = webkit_navigation_action_is_user_gesture(action);
  // The bound reference keeps the opener object alive until the IO task has run, even if its
  // window closes first.
  CefRefPtr<CefBrowserHostImpl> browser(opener);
  if (!CefPostTask(TID_IO, base::Bind(&AskBeforePopup, browser, request)))
    LOG(WARNING) << "Popup dropped: the IO thread is gone";
}

}  // namespace cef_internal
