#include "src/browser/webkit_scheme.h"

#include <gio/gunixinputstream.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "include/base/cef_logging.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/gtk_util.h"
#include "src/browser/origin_whitelist.h"
#include "src/browser/webkit_errors.h"
#include "src/common/scheme_registry.h"
#include "src/common/url_canon.h"
#include "src/net/resource_loader.h"

namespace cef_internal {

namespace {

// Keeps a WebKitURISchemeRequest alive; every touch and the final unref
// happen on UI.
class PendingRequest : public CefBase {
 public:
  explicit PendingRequest(WebKitURISchemeRequest* request)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  WebKitURISchemeRequest* get() const { return request_; }

 private:
  ~PendingRequest() override {
    WebKitURISchemeRequest* request = request_;
    if (!RunLaterOnMainLoop([request]() { g_object_unref(request); })) {
      // UI is gone; the engine is no longer running either.
    }
  }

  WebKitURISchemeRequest* request_;

  IMPLEMENT_REFCOUNTING(PendingRequest);
};

void FinishWithError(WebKitURISchemeRequest* request, int error_code) {
  GError* error = g_error_new_literal(CefErrorQuark(), error_code,
                                      LoadErrorName(error_code).c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Streams one load's answer to the engine: the response is handed over on
// UI with the read end of a socket pair, and the body is written to the
// other end on IO as it arrives. A body that fails part-way ends short.
// Writes block IO while the socket is full; the engine drains it from the
// UI loop, which never waits for IO.
//
// `request_origin` is the Origin the engine sent ("" for none). A page of
// another origin may read the answer only when a cross-origin rule of its
// origin names the answering URL: the answer then carries that origin in
// Access-Control-Allow-Origin. The rules are read per answer, so a change
// applies to the next request.
class SchemeDelegate : public ResourceLoadDelegate {
 public:
  SchemeDelegate(WebKitURISchemeRequest* request,
                 const std::string& request_origin)
      : request_(new PendingRequest(request)),
        request_origin_(request_origin) {}

  // ResourceLoadDelegate methods (IO):
  void OnResponseStarted(const std::string& final_url,
                         int status,
                         const std::string& status_text,
                         const std::string& mime_type,
                         const CefResponse::HeaderMap& headers,
                         int64 content_length) override {
    answered_ = true;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
      PLOG(ERROR) << "No socket pair for " << final_url;
      OnFailed(ERR_FAILED);
      return;
    }
    write_fd_ = fds[1];
    const int read_fd = fds[0];
    CefRefPtr<PendingRequest> pending = request_;
    std::vector<std::pair<std::string, std::string>> header_list;
    bool has_allow_origin = false;
    for (const auto& header : headers) {
      header_list.emplace_back(header.first.ToString(),
                               header.second.ToString());
      has_allow_origin |= g_ascii_strcasecmp(header_list.back().first.c_str(),
                                             kAllowOrigin) == 0;
    }
    // The handler's own header is left as it is.
    if (!has_allow_origin && !request_origin_.empty() &&
        GetUrlOrigin(request_origin_) != GetUrlOrigin(final_url) &&
        IsCrossOriginAccessAllowed(request_origin_, final_url)) {
      header_list.emplace_back(kAllowOrigin, request_origin_);
    }
    const bool posted = RunLaterOnMainLoop([=]() {
      GInputStream* stream = g_unix_input_stream_new(read_fd, TRUE);
      WebKitURISchemeResponse* response =
          webkit_uri_scheme_response_new(stream, content_length);
      webkit_uri_scheme_response_set_status(
          response, static_cast<guint>(status),
          status_text.empty() ? nullptr : status_text.c_str());
      if (!mime_type.empty())
        webkit_uri_scheme_response_set_content_type(response,
                                                    mime_type.c_str());
      SoupMessageHeaders* soup_headers =
          soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
      for (const auto& header : header_list)
        soup_message_headers_append(soup_headers, header.first.c_str(),
                                    header.second.c_str());
      webkit_uri_scheme_response_set_http_headers(response, soup_headers);
      webkit_uri_scheme_request_finish_with_response(pending->get(), response);
      g_object_unref(response);
      g_object_unref(stream);
    });
    if (!posted)
      close(read_fd);
  }

  void OnResponseData(const void* data, size_t size) override {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && write_fd_ >= 0) {
      const ssize_t sent = send(write_fd_, bytes, size, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR)
        continue;
      if (sent <= 0) {
        // The engine stopped reading (the page went away).
        CloseWriter();
        return;
      }
      bytes += sent;
      size -= static_cast<size_t>(sent);
    }
  }

  void OnComplete() override { CloseWriter(); }

  void OnFailed(int error_code) override {
    answered_ = true;
    if (write_fd_ >= 0) {
      // The response is out already: end the body where it is.
      CloseWriter();
      return;
    }
    CefRefPtr<PendingRequest> pending = request_;
    RunLaterOnMainLoop([pending, error_code]() {
      FinishWithError(pending->get(), error_code);
    });
  }

 private:
  ~SchemeDelegate() override {
    CloseWriter();
    // A load that ended without a word (cancelled, or IO went away) still
    // gets an answer.
    if (!answered_) {
      CefRefPtr<PendingRequest> pending = request_;
      RunLaterOnMainLoop(
          [pending]() { FinishWithError(pending->get(), ERR_ABORTED); });
    }
  }

  void CloseWriter() {
    if (write_fd_ >= 0)
      close(write_fd_);
    write_fd_ = -1;
  }

  static constexpr char kAllowOrigin[] = "Access-Control-Allow-Origin";

  CefRefPtr<PendingRequest> request_;
  const std::string request_origin_;
  int write_fd_ = -1;  // IO only
  bool answered_ = false;

  IMPLEMENT_REFCOUNTING(SchemeDelegate);
};

CefRequest::HeaderMap HeadersOf(WebKitURISchemeRequest* request) {
  CefRequest::HeaderMap headers;
  SoupMessageHeaders* soup =
      webkit_uri_scheme_request_get_http_headers(request);
  if (!soup)
    return headers;
  soup_message_headers_foreach(
      soup,
      [](const char* name, const char* value, gpointer data) {
        static_cast<CefRequest::HeaderMap*>(data)->emplace(name, value);
      },
      &headers);
  return headers;
}

// On UI, for each request of a custom scheme.
void OnSchemeRequest(WebKitURISchemeRequest* scheme_request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(scheme_request);
  const char* method =
      webkit_uri_scheme_request_get_http_method(scheme_request);
  CefRefPtr<CefRequest> request = CreateResourceRequest(
      uri ? uri : "", method ? method : "", HeadersOf(scheme_request));
  if (!request) {
    FinishWithError(scheme_request, ERR_INVALID_URL);
    return;
  }
  CefRefPtr<CefBrowserHostImpl> browser = CefBrowserHostImpl::FromWebView(
      webkit_uri_scheme_request_get_web_view(scheme_request));
  CefRefPtr<CefClient> client = browser ? browser->client() : nullptr;
  CefRefPtr<CefRequestHandler> handler =
      client ? client->GetRequestHandler() : nullptr;
  CefRefPtr<CefFrame> frame =
      browser ? CefRefPtr<CefFrame>(browser->main_frame().get()) : nullptr;
  // Without an IO thread the delegate is released unheard and answers
  // ERR_ABORTED itself.
  SoupMessageHeaders* soup_headers =
      webkit_uri_scheme_request_get_http_headers(scheme_request);
  const char* origin =
      soup_headers ? soup_message_headers_get_one(soup_headers, "Origin")
                   : nullptr;
  ResourceLoader::Start(
      handler, browser.get(), frame, request,
      new SchemeDelegate(scheme_request, origin ? origin : ""));
}

}  // namespace

void ConnectCustomSchemes(WebKitWebContext* context) {
  WebKitSecurityManager* security =
      webkit_web_context_get_security_manager(context);
  for (const CustomScheme& scheme : GetCustomSchemes()) {
    webkit_web_context_register_uri_scheme(context, scheme.name.c_str(),
                                           OnSchemeRequest, nullptr, nullptr);
    if (scheme.is_standard) {
      // Like http: pages of the scheme may fetch from it and count as a
      // secure context.
      webkit_security_manager_register_uri_scheme_as_cors_enabled(
          security, scheme.name.c_str());
      webkit_security_manager_register_uri_scheme_as_secure(
          security, scheme.name.c_str());
    }
    if (scheme.is_local)
      webkit_security_manager_register_uri_scheme_as_local(security,
                                                           scheme.name.c_str());
    if (scheme.is_display_isolated)
      webkit_security_manager_register_uri_scheme_as_display_isolated(
          security, scheme.name.c_str());
  }
}

}  // namespace cef_internal
