/*
 * Builds a browser as a GTK window around a WebKit view, carries the client's calls to that view,
 * and runs the close sequence. The view belongs to the UI thread: actions from other threads are
 * posted there, and web_view_ is checked again when they run, because the browser may have closed
 * meanwhile. Closing goes from CloseBrowser to OnPageClosed, which asks DoClose, then to
 * OnWindowDestroyed, which calls OnBeforeClose and gives up the registry entry and the client.
 */
#include "src/browser/browser_host_impl.h"

#include "include/base/cef_logging.h"
#include "src/base/test_observer.h"
#include "src/browser/app_context.h"
#include "src/browser/browser_registry.h"
#include "src/browser/dialog_file.h"
#include "src/browser/frame_impl.h"
#include "src/browser/gtk_util.h"
#include "src/browser/origin_whitelist.h"
#include "src/common/scheme_registry.h"
#include "src/common/url_canon.h"

namespace {

const int kDefaultWidth = 800;
const int kDefaultHeight = 600;

// Re-applies the rules to every live view. The list may change on any
// thread; the views are touched on UI only.
void ApplyCrossOriginRulesToAllBrowsers() {
  auto apply = []() {
    for (const CefRefPtr<CefBrowserHostImpl>& browser :
         cef_internal::AllBrowsers()) {
      browser->ApplyCrossOriginRules();
    }
  };
  if (cef_internal::IsMainThread())
    apply();
  else
    cef_internal::RunLaterOnMainLoop(apply);
}

}  // namespace

// static
CefRefPtr<CefBrowserHostImpl> CefBrowserHostImpl::Create(
    const CefWindowInfo& window_info,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    bool is_popup) {
  CefRefPtr<CefBrowserHostImpl> browser =
      new CefBrowserHostImpl(client, is_popup);
  // The observer is installed once, with the first browser. A plain static flag is enough because
  // Create runs on UI only.
  static bool observing_cross_origin_rules = false;
  if (!observing_cross_origin_rules) {
    observing_cross_origin_rules = true;
    cef_internal::SetCrossOriginWhitelistObserver(
        ApplyCrossOriginRulesToAllBrowsers);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Each dimension falls back on its own: a width of 0 with a height of 400 gives an 800x400
  // window.
  gtk_window_set_default_size(
      GTK_WINDOW(window),
      window_info.width > 0 ? window_info.width : kDefaultWidth,
      window_info.height > 0 ? window_info.height : kDefaultHeight);
  // A position of 0,0 counts as unset and leaves the placement to the window manager; 0,50 still
  // moves the window.
  if (window_info.x != 0 || window_info.y != 0)
    gtk_window_move(GTK_WINDOW(window), window_info.x, window_info.y);

  // Pages may open windows without a gesture; OnBeforePopup decides.
  WebKitSettings* web_settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(web_settings,
                                                                TRUE);
  if (settings.javascript == STATE_DISABLED)
    webkit_settings_set_enable_javascript(web_settings, FALSE);
  // Stand-in: no back/forward cache. A document that is navigated away from
  // ends, and its context is released, as in the engine CEF embeds.
  webkit_settings_set_enable_page_cache(web_settings, FALSE);
  // The view takes its web context at construction, since that property cannot be changed
  // afterwards. It keeps its own reference to the settings, so the local one is released below.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            cef_internal::GetWebContext(),
                                            "settings", web_settings, nullptr));
  g_object_unref(web_settings);
  gtk_container_add(GTK_CONTAINER(window), view);

  browser->window_ = GTK_WINDOW(window);
  browser->web_view_ = WEBKIT_WEB_VIEW(view);
  // The engine's page id doubles as the browser identifier, which is what lets FromWebView get
  // from a view back to its browser without a separate map.
  browser->identifier_ =
      static_cast<int>(webkit_web_view_get_page_id(browser->web_view_));
  browser->frame_ = new CefFrameImpl(browser.get(), browser->identifier_);
  ConnectBrowserSignals(browser.get());
  // Registration comes before the window is shown and before OnAfterCreated, so lookups made from
  // those callbacks already find the browser.
  cef_internal::RegisterBrowser(browser);

  gtk_widget_show_all(window);

  if (client) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler())
      handler->OnAfterCreated(browser.get());
  }
  // The handler may have closed the browser already.
  if (!url.empty() && browser->web_view_) {
    // The rules go in ahead of the load because the view has no URI yet from which
    // ApplyCrossOriginRules could take them.
    browser->ApplyCrossOriginRulesFor(url.ToString());
    webkit_web_view_load_uri(browser->web_view_, url.ToString().c_str());
  }
  return browser;
}

// static
bool CefBrowserHost::CreateBrowser(
    const CefWindowInfo& windowInfo,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> /*request_context*/) {
  // True means only that creation was queued. The context is tested again inside the task, since
  // it may shut down before the main loop gets there, and then no browser appears.
  if (!cef_internal::IsContextInitialized())
    return false;
  CefWindowInfo info = windowInfo;
  CefBrowserSettings browser_settings = settings;
  cef_internal::RunLaterOnMainLoop([=]() {
    if (cef_internal::IsContextInitialized())
      CefBrowserHostImpl::Create(info, client, url, browser_settings, false);
  });
  return true;
}

// static
CefRefPtr<CefBrowser> CefBrowserHost::CreateBrowserSync(
    const CefWindowInfo& windowInfo,
    CefRefPtr<CefClient> client,
    const CefString& url,
    const CefBrowserSettings& settings,
    CefRefPtr<CefRequestContext> /*request_context*/) {
  // Creation has to happen inline to return a browser, so a call from another thread is refused
  // rather than posted.
  if (!cef_internal::IsContextInitialized() || !cef_internal::IsMainThread()) {
    LOG(ERROR) << "CreateBrowserSync needs the UI thread of a live context";
    return nullptr;
  }
  return CefBrowserHostImpl::Create(windowInfo, client, url, settings, false)
      .get();
}

// static
CefRefPtr<CefBrowserHostImpl> CefBrowserHostImpl::FromWebView(
    WebKitWebView* web_view) {
  if (!web_view)
    return nullptr;
  return cef_internal::FindBrowser(
      static_cast<int>(webkit_web_view_get_page_id(web_view)));
}

CefBrowserHostImpl::CefBrowserHostImpl(CefRefPtr<CefClient> client,
                                       bool is_popup)
    : is_popup_(is_popup), client_(client) {}

CefBrowserHostImpl::~CefBrowserHostImpl() = default;

// Returns a counted copy taken under the lock, so the caller's client stays alive even if
// OnWindowDestroyed clears the field right afterwards.
CefRefPtr<CefClient> CefBrowserHostImpl::client() const {
  std::lock_guard<std::mutex> guard(client_lock_);
  return client_;
}

void CefBrowserHostImpl::OnUI(std::function<void(CefBrowserHostImpl*)> work) {
  if (cef_internal::IsMainThread()) {
    work(this);
    return;
  }
  // The queued task owns a reference, so the object outlives the wait. Its view may not, which is
  // why the callers' lambdas test web_view_ themselves.
  CefRefPtr<CefBrowserHostImpl> self(this);
  cef_internal::RunLaterOnMainLoop([self, work]() { work(self.get()); });
}

void CefBrowserHostImpl::CloseBrowser(bool force_close) {
  CefRefPtr<CefBrowserHostImpl> self(this);
  // Always asynchronous, also on UI: the caller's stack finishes first.
  cef_internal::RunLaterOnMainLoop([self, force_close]() {
    // Repeated requests are harmless: once DoClose has been asked, or the view is gone, later ones
    // do nothing.
    if (!self->web_view_ || self->do_close_asked_)
      return;
    // A forced close skips the page's beforeunload handlers but still goes through DoClose.
    if (force_close) {
      self->OnPageClosed();
      return;
    }
    // Runs the page's beforeunload handlers; the "close" signal follows
    // when the page agrees.
    webkit_web_view_try_close(self->web_view_);
  });
}

void CefBrowserHostImpl::OnPageClosed() {
  if (!window_ || do_close_asked_)
    return;
  // Set before the handler runs, so a close request arriving from within DoClose cannot ask it a
  // second time.
  do_close_asked_ = true;
  bool client_closes_window = false;
  if (CefRefPtr<CefClient> c = client()) {
    if (CefRefPtr<CefLifeSpanHandler> handler = c->GetLifeSpanHandler())
      client_closes_window = handler->DoClose(this);
  }
  // From here a delete-event is no longer held back. A client that returned true from DoClose
  // relies on this to close the window itself later.
  window_may_close_ = true;
  // window_ is tested again because DoClose may already have destroyed the window, which clears
  // the pointer.
  if (!client_closes_window && window_)
    gtk_widget_destroy(GTK_WIDGET(window_));
}

// The first user request is turned into an unforced CloseBrowser and the window stays, giving the
// page and DoClose their say. Once OnPageClosed has set window_may_close_, false lets GTK destroy
// the window.
bool CefBrowserHostImpl::OnWindowDeleteRequested() {
  if (window_may_close_)
    return false;
  CloseBrowser(false);
  return true;
}

void CefBrowserHostImpl::OnWindowDestroyed() {
  if (closed_)
    return;
  closed_ = true;
  CefRefPtr<CefBrowserHostImpl> self(this);  // outlives the registry's ref
  // The handlers carry this object as a raw pointer, so they are disconnected before the
  // references that keep it alive are given up.
  if (web_view_)
    g_signal_handlers_disconnect_by_data(web_view_, this);
  if (window_)
    g_signal_handlers_disconnect_by_data(window_, this);
  // Cleared before OnBeforeClose, so navigation calls the handler makes on this browser find no
  // view and do nothing.
  web_view_ = nullptr;
  window_ = nullptr;
  if (cef_internal::TestObserver* observer = cef_internal::GetTestObserver())
    observer->OnBrowserDestroyed(identifier_);
  cef_internal::CancelFileDialogOf(identifier_);

  CefRefPtr<CefClient> c = client();
  if (c) {
    if (CefRefPtr<CefLifeSpanHandler> handler = c->GetLifeSpanHandler())
      handler->OnBeforeClose(this);
  }
  frame_->Detach();
  // Follows OnBeforeClose, so the browser can still be looked up by its identifier while the
  // handler runs.
  cef_internal::UnregisterBrowser(identifier_);
  {
    std::lock_guard<std::mutex> guard(client_lock_);
    // The local copy c still holds the client, so its destructor cannot run while client_lock_ is
    // held. From now on client() returns null, which SendProcessMessage and the popup code read as
    // closed.
    client_ = nullptr;
  }
}

void CefBrowserHostImpl::LoadAlternateHtml(const std::string& html,
                                           const std::string& url) {
  if (!web_view_)
    return;
  if (in_load_error_) {
    // A load started inside "load-failed" is cancelled by the failing one's
    // end; the page comes right after it instead.
    alternate_loaded_ = true;
    CefRefPtr<CefBrowserHostImpl> self(this);
    cef_internal::RunLaterOnMainLoop([self, html, url]() {
      // Cleared before the second call; otherwise that call would take this same branch and queue
      // itself again without end.
      self->in_load_error_ = false;
      self->LoadAlternateHtml(html, url);
    });
    return;
  }
  // A document of its own at `url` (location.href is `url`), rather than
  // the engine's alternate content, which pages see as about:blank.
  webkit_web_view_load_html(web_view_, html.c_str(), url.c_str());
}

void CefBrowserHostImpl::ApplyCrossOriginRules() {
  if (!web_view_)
    return;
  // The URI is null until something has been loaded; the rules are then looked up for an empty
  // URL.
  const char* uri = webkit_web_view_get_uri(web_view_);
  ApplyCrossOriginRulesFor(uri ? uri : "");
}

void CefBrowserHostImpl::ApplyCrossOriginRulesFor(const std::string& url) {
  if (!web_view_)
    return;
  // Answers of the standard custom schemes carry the permission themselves,
  // request by request (webkit_scheme.cc). The engine's list is kept for the
  // targets it fetches itself, because a web process that was once given a
  // pattern keeps honouring it for every page it hosts, even after the list
  // is replaced.
  std::vector<std::string> patterns =
      cef_internal::GetCrossOriginAllowPatterns(url);
  // Holds pointers into the strings of patterns, which must therefore stay alive and unchanged
  // until the engine call below returns.
  std::vector<const gchar*> list;
  for (const std::string& pattern : patterns) {
    if (!cef_internal::IsStandardCustomScheme(
            cef_internal::GetUrlScheme(pattern))) {
      list.push_back(pattern.c_str());
    }
  }
  // No patterns clears the list.
  list.push_back(nullptr);
  // The terminator is always counted: one kept pattern makes the size 2 and passes the array,
  // while none, or only custom-scheme ones, leaves 1 and passes null.
  webkit_web_view_set_cors_allowlist(web_view_,
                                     list.size() > 1 ? list.data() : nullptr);
}

// Off the UI thread this answers false whatever the history holds, because the view cannot be read
// there. CanGoForward, IsLoading and HasDocument do the same.
bool CefBrowserHostImpl::CanGoBack() {
  return cef_internal::IsMainThread() && web_view_ &&
         webkit_web_view_can_go_back(web_view_);
}

void CefBrowserHostImpl::GoBack() {
  OnUI([](CefBrowserHostImpl* b) {
    if (b->web_view_)
      webkit_web_view_go_back(b->web_view_);
  });
}

bool CefBrowserHostImpl::CanGoForward() {
  return cef_internal::IsMainThread() && web_view_ &&
         webkit_web_view_can_go_forward(web_view_);
}

void CefBrowserHostImpl::GoForward() {
  OnUI([](CefBrowserHostImpl* b) {
    if (b->web_view_)
      webkit_web_view_go_forward(b->web_view_);
  });
}

bool CefBrowserHostImpl::IsLoading() {
  return cef_internal::IsMainThread() && web_view_ &&
         webkit_web_view_is_loading(web_view_);
}

void CefBrowserHostImpl::Reload() {
  OnUI([](CefBrowserHostImpl* b) {
    if (b->web_view_)
      webkit_web_view_reload(b->web_view_);
  });
}

void CefBrowserHostImpl::ReloadIgnoreCache() {
  OnUI([](CefBrowserHostImpl* b) {
    if (b->web_view_)
      webkit_web_view_reload_bypass_cache(b->web_view_);
  });
}

void CefBrowserHostImpl::StopLoad() {
  OnUI([](CefBrowserHostImpl* b) {
    if (b->web_view_)
      webkit_web_view_stop_loading(b->web_view_);
  });
}

bool CefBrowserHostImpl::IsSame(CefRefPtr<CefBrowser> that) {
  // One object stands for each browser in this process.
  return that && static_cast<CefBrowser*>(this) == that.get();
}

bool CefBrowserHostImpl::HasDocument() {
  return cef_internal::IsMainThread() && web_view_ &&
         webkit_web_view_get_uri(web_view_) != nullptr;
}

CefRefPtr<CefFrame> CefBrowserHostImpl::GetMainFrame() {
  return frame_.get();
}

CefRefPtr<CefFrame> CefBrowserHostImpl::GetFrame(int64 identifier) {
  // There is just the main frame, so any other identifier yields null.
  return identifier == frame_->GetIdentifier() ? frame_.get() : nullptr;
}

CefRefPtr<CefFrame> CefBrowserHostImpl::GetFrame(const CefString& name) {
  return name.empty() ? frame_.get() : nullptr;
}

void CefBrowserHostImpl::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  // Replaces whatever the caller's vector held instead of appending to it.
  identifiers.assign(1, frame_->GetIdentifier());
}

void CefBrowserHostImpl::GetFrameNames(std::vector<CefString>& names) {
  // The main frame is listed under an empty name, the one name GetFrame accepts.
  names.assign(1, CefString());
}

void CefBrowserHostImpl::SetFocus(bool focus) {
  OnUI([focus](CefBrowserHostImpl* b) {
    // Only gaining focus has an effect; a call with false leaves the focus where it is.
    if (focus && b->web_view_)
      gtk_widget_grab_focus(GTK_WIDGET(b->web_view_));
  });
}
