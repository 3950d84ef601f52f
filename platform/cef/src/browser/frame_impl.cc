/*
 * Carries out the client's frame calls (editing, loading, scripts) on the browser's web view. Each
 * such call copies what it needs and goes through WithView, which runs it on the main thread, at
 * once or later. The frame refers to its browser until Detach; after that it is invalid and these
 * calls do nothing. The reference is guarded by a mutex because calls may come from other threads.
 */
#include "src/browser/frame_impl.h"

#include "include/cef_request.h"
#include "src/browser/app_context.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/gtk_util.h"

CefFrameImpl::CefFrameImpl(CefBrowserHostImpl* browser, int64 identifier)
    : browser_(browser), identifier_(identifier) {}

CefFrameImpl::~CefFrameImpl() = default;

void CefFrameImpl::Detach() {
  // Locals are destroyed in reverse order, so the guard unlocks before this reference is dropped.
  CefRefPtr<CefBrowserHostImpl> released;  // let go outside the lock
  std::lock_guard<std::mutex> guard(lock_);
  released.swap(browser_);
}

// Returns a counted copy, so the browser survives a Detach on another thread while the caller uses
// it.
CefRefPtr<CefBrowserHostImpl> CefFrameImpl::browser() const {
  std::lock_guard<std::mutex> guard(lock_);
  return browser_;
}

bool CefFrameImpl::IsValid() {
  return browser() != nullptr;
}

namespace {

// Runs `work` with the frame's web view on UI, now or later; nothing
// happens once the browser is closed.
void WithView(CefRefPtr<CefFrameImpl> frame,
              std::function<void(CefBrowserHostImpl*, WebKitWebView*)> work) {
  // Holds a reference to the frame until it runs and asks for the browser only then, so a Detach
  // in between turns the work into nothing.
  auto run = [frame, work]() {
    CefRefPtr<CefBrowser> browser = frame->GetBrowser();
    if (!browser)
      return;
    auto* impl = static_cast<CefBrowserHostImpl*>(browser.get());
    if (impl->web_view())
      work(impl, impl->web_view());
  };
  if (cef_internal::IsMainThread())
    run();
  else
    cef_internal::RunLaterOnMainLoop(run);
}

}  // namespace

// The pointer is captured without copying the text, so it must stay valid until the work runs. The
// WebKit command constants are string literals and meet this.
void CefFrameImpl::EditCommand(const char* command) {
  WithView(this, [command](CefBrowserHostImpl*, WebKitWebView* view) {
    webkit_web_view_execute_editing_command(view, command);
  });
}

void CefFrameImpl::Undo() {
  EditCommand(WEBKIT_EDITING_COMMAND_UNDO);
}
void CefFrameImpl::Redo() {
  EditCommand(WEBKIT_EDITING_COMMAND_REDO);
}
void CefFrameImpl::Cut() {
  EditCommand(WEBKIT_EDITING_COMMAND_CUT);
}
void CefFrameImpl::Copy() {
  EditCommand(WEBKIT_EDITING_COMMAND_COPY);
}
void CefFrameImpl::Paste() {
  EditCommand(WEBKIT_EDITING_COMMAND_PASTE);
}
void CefFrameImpl::SelectAll() {
  EditCommand(WEBKIT_EDITING_COMMAND_SELECT_ALL);
}

void CefFrameImpl::LoadRequest(CefRefPtr<CefRequest> request) {
  if (request)
    LoadURL(request->GetURL());
}

void CefFrameImpl::LoadURL(const CefString& url) {
  std::string text = url.ToString();
  // With a document present, the rules are applied by OnLoadChanged when the new page commits.
  // Without one they must go in before the load starts.
  WithView(this, [text](CefBrowserHostImpl* browser, WebKitWebView* view) {
    // A view that shows no document yet has no web process to hand the
    // rules to too early: they travel with the new page.
    if (!browser->has_renderer_document())
      browser->ApplyCrossOriginRulesFor(text);
    webkit_web_view_load_uri(view, text.c_str());
  });
}

void CefFrameImpl::LoadString(const CefString& string_val,
                              const CefString& url) {
  std::string html = string_val.ToString();
  std::string base = url.ToString();
  WithView(this, [html, base](CefBrowserHostImpl* browser, WebKitWebView*) {
    browser->LoadAlternateHtml(html, base);
  });
}

void CefFrameImpl::ExecuteJavaScript(const CefString& code,
                                     const CefString& script_url,
                                     int /*start_line*/) {
  std::string script = code.ToString();
  std::string source = script_url.ToString();
  WithView(this, [script, source](CefBrowserHostImpl*, WebKitWebView* view) {
    // The length is passed explicitly. With no callback given, the script's result is dropped.
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
        source.empty() ? nullptr : source.c_str(), nullptr, nullptr, nullptr);
  });
}

bool CefFrameImpl::IsFocused() {
  return IsValid();
}

// WebKit views belong to the main thread, so a call from another thread gets an empty string, as
// does a closed browser.
CefString CefFrameImpl::GetURL() {
  CefRefPtr<CefBrowserHostImpl> b = browser();
  if (!cef_internal::IsMainThread() || !b || !b->web_view())
    return CefString();
  const char* uri = webkit_web_view_get_uri(b->web_view());
  return uri ? CefString(uri) : CefString();
}

CefRefPtr<CefBrowser> CefFrameImpl::GetBrowser() {
  // The temporary reference lives until the return value has taken its own.
  return browser().get();
}
