// Navigation decisions of a browser's view: CefRequestHandler's
// OnOpenURLFromTab and OnBeforeBrowse, on UI, from "decide-policy".

#include "src/browser_host_impl.h"
#include "src/browser_popup.h"
#include "src/request_impl.h"

namespace {

// Null both when the browser has no client and when its client supplies no handler, so callers
// must test the result before use.
CefRefPtr<CefRequestHandler> RequestHandler(CefBrowserHostImpl* browser) {
  CefRefPtr<CefClient> client = browser->client();
  return client ? client->GetRequestHandler() : nullptr;
}

// A read-only request for the navigation's URL and method.
CefRefPtr<CefRequest> RequestFor(WebKitURIRequest* uri_request) {
  // The fields are filled before SetReadOnly, since a read-only request is not meant to take
  // further changes.
  CefRefPtr<CefRequestImpl> request = new CefRequestImpl();
  const char* uri = webkit_uri_request_get_uri(uri_request);
  request->SetURL(uri ? uri : "");
  const char* method = webkit_uri_request_get_http_method(uri_request);
  // WebKit reports no method for a request that is not HTTP, so such navigations show up as GET.
  request->SetMethod(method ? method : "GET");
  request->SetReadOnly();
  return request.get();
}

// A link the user asked to open elsewhere (middle click, Ctrl+click).
bool IsOpenElsewhere(WebKitNavigationAction* action) {
  // Button and modifiers count only for link clicks: a form submitted with Ctrl held yields false
  // here and stays in this view.
  if (webkit_navigation_action_get_navigation_type(action) !=
      WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  return webkit_navigation_action_get_mouse_button(action) == 2 ||
         (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK);
}

// Returning TRUE tells WebKit the decision was handled here, so each TRUE path must first settle
// it with webkit_policy_decision_ignore. FALSE leaves the decision untouched for the default
// handling.
gboolean OnDecidePolicy(WebKitWebView* /*view*/,
                        WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type,
                        gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;  // new-window actions reach "create"; responses: default
  // Holds a reference for the length of the callback, so the browser stays alive even if a client
  // callback releases its own.
  CefRefPtr<CefBrowserHostImpl> browser =
      static_cast<CefBrowserHostImpl*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* uri_request = webkit_navigation_action_get_request(action);
  CefRefPtr<CefRequestHandler> handler = RequestHandler(browser.get());

  if (IsOpenElsewhere(action)) {
    const char* uri = webkit_uri_request_get_uri(uri_request);
    // Without a handler nothing cancels. Ctrl+click asks for a background tab, Ctrl+Shift+click
    // for a foreground one.
    const bool cancel =
        handler &&
        handler->OnOpenURLFromTab(
            browser.get(), browser->main_frame().get(), uri ? uri : "",
            (webkit_navigation_action_get_modifiers(action) & GDK_SHIFT_MASK)
                ? WOD_NEW_FOREGROUND_TAB
                : WOD_NEW_BACKGROUND_TAB,
            webkit_navigation_action_is_user_gesture(action));
    // Not cancelled: it opens as a new browser, through OnBeforePopup.
    if (!cancel)
      cef_internal::RequestPopup(browser.get(), action);
    // Reached whether or not the handler cancelled: this view does not follow the link itself, and
    // OnBeforeBrowse is not asked about it.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // A true answer from OnBeforeBrowse cancels the load; false, or no handler, falls through to the
  // default. The frame passed is the main frame, whichever frame is navigating.
  if (handler &&
      handler->OnBeforeBrowse(browser.get(), browser->main_frame().get(),
                              RequestFor(uri_request),
                              webkit_navigation_action_is_redirect(action))) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;  // the engine goes ahead
}

}  // namespace

void ConnectNavigationSignals(CefBrowserHostImpl* browser) {
  // The signal stores a raw pointer and takes no reference, so the browser has to outlive the
  // connection.
  g_signal_connect(browser->web_view(), "decide-policy",
                   G_CALLBACK(OnDecidePolicy), browser);
}
