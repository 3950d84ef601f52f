/*
 * Gives a page of the web process and its frames the CEF browser and frame interfaces. The browser
 * keeps one object per engine frame, made on demand by FrameFor() and dropped by ForgetFrame() or
 * Detach(); the frames hold the browser in turn, and detaching them is what breaks that reference
 * cycle. Loads, history and reload go through the page's own JavaScript objects. Messages to the
 * browser process carry the URL of the current context's frame and those of the frames above it,
 * or else the page's URL.
 */
#include "src/renderer/renderer_browser.h"

#include "include/cef_request.h"
#include "src/common/process_message_codec.h"
#include "src/common/process_message_variant.h"
#include "src/renderer/v8_impl.h"

namespace {

// Runs `script` in the frame's main-world document; the result and any
// exception are dropped.
void EvaluateIn(WebKitFrame* frame, const std::string& script) {
  if (!frame)
    return;
  JSCContext* context = webkit_frame_get_js_context(frame);
  if (!context)
    return;
  JSCValue* result = jsc_context_evaluate(context, script.c_str(),
                                          static_cast<gssize>(script.size()));
  g_clear_object(&result);
  // An exception left pending here would be met by the next code that looks for one on this
  // context.
  jsc_context_clear_exception(context);
  g_object_unref(context);
}

}  // namespace

CefRendererFrame::CefRendererFrame(CefRefPtr<CefRendererBrowser> browser,
                                   WebKitFrame* frame)
    : browser_(browser),
      frame_(frame),
      identifier_(static_cast<int64>(webkit_frame_get_id(frame))),
      is_main_(webkit_frame_is_main_frame(frame)) {
  // GObject writes null into frame_ when the engine frame is finalised. The destructor has to take
  // this registration back, or that write would land in freed memory.
  g_object_add_weak_pointer(G_OBJECT(frame_),
                            reinterpret_cast<gpointer*>(&frame_));
}

// GetParent() builds its chain from the top down, so the frame made without a parent is the
// topmost one and reads as the main frame.
CefRendererFrame::CefRendererFrame(CefRefPtr<CefRendererBrowser> browser,
                                   const std::string& url,
                                   CefRefPtr<CefRendererFrame> parent)
    : browser_(browser),
      frame_(nullptr),
      identifier_(-1),
      is_main_(!parent),
      url_(url),
      parent_(parent) {}

CefRendererFrame::~CefRendererFrame() {
  if (frame_) {
    g_object_remove_weak_pointer(G_OBJECT(frame_),
                                 reinterpret_cast<gpointer*>(&frame_));
  }
}

void CefRendererFrame::Detach() {
  // The engine frame is kept: GetURL() can still answer while IsValid() is already false.
  browser_ = nullptr;
}

bool CefRendererFrame::IsValid() {
  return browser_ && frame_;
}

void CefRendererFrame::LoadRequest(CefRefPtr<CefRequest> request) {
  if (request)
    LoadURL(request->GetURL());
}

void CefRendererFrame::LoadURL(const CefString& url) {
  if (!frame_)
    return;
  JSCContext* context = webkit_frame_get_js_context(frame_);
  if (!context)
    return;
  // The load is started as a page's script would start it, by assigning location.href; a failure
  // shows only as an exception, which is cleared below.
  JSCValue* global = jsc_context_get_global_object(context);
  JSCValue* location = jsc_value_object_get_property(global, "location");
  JSCValue* href = jsc_value_new_string(context, url.ToString().c_str());
  if (location && jsc_value_is_object(location))
    jsc_value_object_set_property(location, "href", href);
  jsc_context_clear_exception(context);
  g_object_unref(href);
  g_clear_object(&location);
  g_object_unref(global);
  g_object_unref(context);
}

void CefRendererFrame::ExecuteJavaScript(const CefString& code,
                                         const CefString& /*script_url*/,
                                         int /*start_line*/) {
  EvaluateIn(frame_, code.ToString());
}

std::vector<std::string> CefRendererFrame::AncestorURLs() const {
  std::vector<std::string> urls;
  if (is_main_ || !frame_)
    return urls;
  JSCContext* context = webkit_frame_get_js_context(frame_);
  std::shared_ptr<cef_internal::V8ContextState> state =
      context ? cef_internal::FindV8ContextState(context) : nullptr;
  if (context)
    g_object_unref(context);
  JSCValue* list = nullptr;
  if (state && state->ancestors) {
    // An exception already pending is set aside, so that one thrown by the call can be told apart
    // from it. It is thrown again afterwards, so that the script it belongs to still sees it.
    JSCException* outer = cef_internal::TakeException(state->context);
    list = jsc_value_function_call(state->ancestors, G_TYPE_NONE);
    if (JSCException* thrown = cef_internal::TakeException(state->context)) {
      g_object_unref(thrown);
      g_clear_object(&list);
    }
    if (outer) {
      jsc_context_throw_exception(state->context, outer);
      g_object_unref(outer);
    }
  }
  // No length is asked for: the first index without a string ends the loop. For ["a", ""] the
  // empty string at index 1 is kept, and index 2 gives undefined and stops.
  for (guint i = 0; list; ++i) {
    JSCValue* url = jsc_value_object_get_property_at_index(list, i);
    const bool is_url = url && jsc_value_is_string(url);
    if (is_url) {
      gchar* text = jsc_value_to_string(url);
      urls.push_back(text ? text : "");
      g_free(text);
    }
    g_clear_object(&url);
    if (!is_url)
      break;
  }
  g_clear_object(&list);
  // A frame that is not the main one has a frame above it, known or not.
  if (urls.empty())
    urls.push_back(std::string());
  return urls;
}

CefRefPtr<CefFrame> CefRendererFrame::GetParent() {
  if (!frame_)
    return parent_.get();
  CefRefPtr<CefRendererFrame> parent;
  const std::vector<std::string> urls = AncestorURLs();
  // Walks from the outermost URL inwards, so that each frame can be given the one above it. With
  // the URLs {parent, top}, the frame for top is made first, without a parent, and the one for
  // parent is returned. An empty list, as for the main frame, gives null. The objects are new on
  // each call and are not in the browser's map.
  for (auto url = urls.rbegin(); url != urls.rend(); ++url)
    parent = new CefRendererFrame(browser_, *url, parent);
  return parent.get();
}

CefString CefRendererFrame::GetURL() {
  if (!frame_)
    return CefString(url_);
  const char* uri = webkit_frame_get_uri(frame_);
  return uri ? CefString(uri) : CefString();
}

std::string CefRendererFrame::CommittedURL() const {
  const char* uri = frame_ ? webkit_frame_get_uri(frame_) : nullptr;
  return uri ? std::string(uri) : std::string();
}

CefRefPtr<CefBrowser> CefRendererFrame::GetBrowser() {
  return browser_.get();
}

CefRendererBrowser::CefRendererBrowser(WebKitWebPage* page)
    : page_(page),
      identifier_(static_cast<int>(webkit_web_page_get_id(page))) {}

CefRendererBrowser::~CefRendererBrowser() = default;

void CefRendererBrowser::Detach() {
  page_ = nullptr;
  for (auto& entry : frames_)
    entry.second->Detach();
  frames_.clear();
  main_frame_ = nullptr;
}

CefRefPtr<CefRendererFrame> CefRendererBrowser::FrameFor(WebKitFrame* frame) {
  const int64 identifier = static_cast<int64>(webkit_frame_get_id(frame));
  auto it = frames_.find(identifier);
  if (it != frames_.end())
    return it->second;
  CefRefPtr<CefRendererFrame> made = new CefRendererFrame(this, frame);
  // After Detach() a frame is still made but not kept: the map has been cleared for the last time,
  // and an entry added now would hold this browser in a cycle that nothing breaks.
  if (page_) {
    frames_[identifier] = made;
    if (made->IsMain())
      main_frame_ = made;
  }
  return made;
}

void CefRendererBrowser::ForgetFrame(int64 identifier) {
  auto it = frames_.find(identifier);
  if (it == frames_.end())
    return;
  it->second->Detach();
  // main_frame_ is a second reference to the same object; left alone, it would keep GetMainFrame()
  // returning a detached frame.
  if (main_frame_ == it->second)
    main_frame_ = nullptr;
  frames_.erase(it);
}

void CefRendererBrowser::RunInMainFrame(const char* script) {
  if (main_frame_)
    main_frame_->ExecuteJavaScript(script, CefString(), 0);
}

void CefRendererBrowser::GoBack() {
  RunInMainFrame("history.back()");
}

void CefRendererBrowser::GoForward() {
  RunInMainFrame("history.forward()");
}

void CefRendererBrowser::Reload() {
  RunInMainFrame("location.reload()");
}

void CefRendererBrowser::StopLoad() {
  RunInMainFrame("stop()");
}

bool CefRendererBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  // A renderer's browser has no host, so the last test keeps an object that has one from matching
  // by number alone.
  return that && that->GetIdentifier() == identifier_ && !that->GetHost();
}

CefRefPtr<CefFrame> CefRendererBrowser::GetMainFrame() {
  return main_frame_.get();
}

CefRefPtr<CefFrame> CefRendererBrowser::GetFrame(int64 identifier) {
  auto it = frames_.find(identifier);
  return it == frames_.end() ? nullptr : it->second.get();
}

CefRefPtr<CefFrame> CefRendererBrowser::GetFrame(const CefString& name) {
  return name.empty() ? GetMainFrame() : nullptr;
}

void CefRendererBrowser::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.clear();
  for (const auto& entry : frames_)
    identifiers.push_back(entry.first);
}

void CefRendererBrowser::GetFrameNames(std::vector<CefString>& names) {
  // One empty name per frame, to agree with GetFrameCount().
  names.assign(frames_.size(), CefString());
}

bool CefRendererBrowser::SendProcessMessage(
    CefProcessId target_process,
    CefRefPtr<CefProcessMessage> message) {
  if (target_process != PID_BROWSER || !page_ || !message ||
      !message->IsValid()) {
    return false;
  }
  std::string source_url;
  std::shared_ptr<cef_internal::V8ContextState> current =
      cef_internal::CurrentV8ContextState();
  if (current && current->frame && current->browser.get() == this) {
    // The frames of this browser's contexts are its own.
    auto* frame = static_cast<CefRendererFrame*>(current->frame.get());
    // The source is a list of lines: the frame's own URL, then those above it, nearest first. A
    // frame at A inside a main frame at B gives "A\nB", and a main frame gives a single line.
    source_url = frame->CommittedURL();
    for (const std::string& url : frame->AncestorURLs())
      source_url += "\n" + url;
  } else if (const char* uri = webkit_web_page_get_uri(page_)) {
    source_url = uri;
  }
  WebKitUserMessage* user_message = webkit_user_message_new(
      cef_internal::kProcessMessageName,
      cef_internal::NewBytesVariant(cef_internal::EncodeProcessMessage(
          message->GetName().ToString(), source_url,
          message->GetArgumentList())));
  // The call takes over the new, floating message, so it is not released here. No reply is asked
  // for: true means that the message was handed to the engine, not that it arrived.
  webkit_web_page_send_message_to_view(page_, user_message, nullptr, nullptr,
                                       nullptr);
  return true;
}
