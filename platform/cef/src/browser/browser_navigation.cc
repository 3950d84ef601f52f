// Navigation decisions of a browser's view, on UI, from "decide-policy":
// CefRequestHandler's OnOpenURLFromTab, the renderer's OnBeforeNavigation
// (the decision is held while the page is asked and answers) and then
// OnBeforeBrowse.

#include "include/base/cef_logging.h"
#include "src/base/test_observer.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/browser_popup.h"
#include "src/common/process_message_variant.h"
#include "src/common/request_impl.h"

namespace {

CefRefPtr<CefRequestHandler> RequestHandler(CefBrowserHostImpl* browser) {
  CefRefPtr<CefClient> client = browser->client();
  return client ? client->GetRequestHandler() : nullptr;
}

// A read-only request for the navigation's URL and method.
CefRefPtr<CefRequest> RequestFor(WebKitURIRequest* uri_request) {
  CefRefPtr<CefRequestImpl> request = new CefRequestImpl();
  const char* uri = webkit_uri_request_get_uri(uri_request);
  request->SetURL(uri ? uri : "");
  const char* method = webkit_uri_request_get_http_method(uri_request);
  request->SetMethod(method ? method : "GET");
  request->SetReadOnly();
  return request.get();
}

// A link the user asked to open elsewhere (middle click, Ctrl+click).
bool IsOpenElsewhere(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) !=
      WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  return webkit_navigation_action_get_mouse_button(action) == 2 ||
         (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK);
}

// The browser side's own decision, after the renderer's: OnBeforeBrowse.
void DecideInBrowser(CefRefPtr<CefBrowserHostImpl> browser,
                     WebKitPolicyDecision* decision,
                     CefRefPtr<CefRequest> request,
                     bool is_redirect) {
  CefRefPtr<CefRequestHandler> handler =
      browser->web_view() ? RequestHandler(browser.get()) : nullptr;
  if (handler &&
      handler->OnBeforeBrowse(browser.get(), browser->main_frame().get(),
                              request, is_redirect)) {
    webkit_policy_decision_ignore(decision);
    return;
  }
  webkit_policy_decision_use(decision);
}

// A navigation held while the renderer is asked about it.
struct HeldNavigation {
  CefRefPtr<CefBrowserHostImpl> browser;
  WebKitPolicyDecision* decision;  // referenced
  CefRefPtr<CefRequest> request;
  bool is_redirect;
  int navigation_type;
  bool decided = false;
  guint timeout = 0;
};

// How long a renderer may take to answer. A web process that waits for the
// decision itself (the engine decides some of its frames' loads
// synchronously) cannot answer; the navigation then goes on to the browser
// side's decision.
const guint kRendererAnswerTimeoutMs = 3000;

void FinishHeld(HeldNavigation* held, bool cancel) {
  if (held->decided)
    return;
  held->decided = true;
  if (held->timeout)
    g_source_remove(held->timeout);
  held->timeout = 0;
  if (cef_internal::TestObserver* observer = cef_internal::GetTestObserver()) {
    observer->OnNavigationDecided(held->browser->GetIdentifier(),
                                  held->request->GetURL().ToString(),
                                  held->navigation_type, cancel);
  }
  if (cancel)
    webkit_policy_decision_ignore(held->decision);
  else
    DecideInBrowser(held->browser, held->decision, held->request,
                    held->is_redirect);
}

void OnRendererAnswer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* held = static_cast<HeldNavigation*>(data);
  GError* error = nullptr;
  WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(
      WEBKIT_WEB_VIEW(source), result, &error);
  bool cancel = false;
  if (reply) {
    GVariant* answer = webkit_user_message_get_parameters(reply);
    cancel = answer && g_variant_is_of_type(answer, G_VARIANT_TYPE_BOOLEAN) &&
             g_variant_get_boolean(answer);
    g_object_unref(reply);
  }
  g_clear_error(&error);
  FinishHeld(held, cancel);
  g_object_unref(held->decision);
  delete held;
}

gboolean OnRendererTimeout(gpointer data) {
  auto* held = static_cast<HeldNavigation*>(data);
  held->timeout = 0;
  LOG(WARNING) << "The renderer did not answer for a navigation to "
               << held->request->GetURL().ToString() << " in time";
  FinishHeld(held, false);
  return G_SOURCE_REMOVE;
}

gboolean OnDecidePolicy(WebKitWebView* view,
                        WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type,
                        gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;  // new-window actions reach "create"; responses: default
  CefRefPtr<CefBrowserHostImpl> browser =
      static_cast<CefBrowserHostImpl*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* uri_request = webkit_navigation_action_get_request(action);
  CefRefPtr<CefRequestHandler> handler = RequestHandler(browser.get());

  if (IsOpenElsewhere(action)) {
    const char* uri = webkit_uri_request_get_uri(uri_request);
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
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  CefRefPtr<CefRequest> request = RequestFor(uri_request);
  const bool is_redirect = webkit_navigation_action_is_redirect(action);
  const std::string url = request->GetURL().ToString();
  // Before the first document there is no renderer to ask, and the engine
  // decides "about:" loads of frames while their process waits.
  if (!browser->has_renderer_document() || url.compare(0, 6, "about:") == 0) {
    g_object_ref(decision);
    DecideInBrowser(browser, decision, request, is_redirect);
    g_object_unref(decision);
    return TRUE;
  }
  const int navigation_type =
      static_cast<int>(webkit_navigation_action_get_navigation_type(action));
  auto* held = new HeldNavigation{
      browser, WEBKIT_POLICY_DECISION(g_object_ref(decision)), request,
      is_redirect, navigation_type};
  const char* method = webkit_uri_request_get_http_method(uri_request);
  webkit_web_view_send_message_to_page(
      view,
      webkit_user_message_new(
          cef_internal::kBeforeNavigationName,
          g_variant_new("(ssub)", url.c_str(), method ? method : "GET",
                        static_cast<guint32>(navigation_type),
                        is_redirect ? TRUE : FALSE)),
      nullptr, OnRendererAnswer, held);
  held->timeout =
      g_timeout_add(kRendererAnswerTimeoutMs, OnRendererTimeout, held);
  return TRUE;
}

}  // namespace

void ConnectNavigationSignals(CefBrowserHostImpl* browser) {
  g_signal_connect(browser->web_view(), "decide-policy",
                   G_CALLBACK(OnDecidePolicy), browser);
}
