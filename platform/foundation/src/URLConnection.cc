/*
 * Runs one HTTP transfer on a thread of its own and turns libcurl's callbacks into calls on a
 * delegate. start launches run, which configures the handle, blocks in curl_easy_perform and then
 * reports the outcome. The callbacks share a Transfer on run's stack, where they also record why
 * they aborted, since libcurl's result alone does not tell. cancel only sets an atomic flag that
 * the callbacks and run poll, so the destructor still has to join the thread.
 */
#include "foundation/URLConnection.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>

#include "platform_support/curl_rules.h"

namespace foundation {

namespace {

// An abort by one of the callbacks below would fall to the default here, so run checks its refusal
// and time-out flags before it asks for this mapping.
int errorCodeFor(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return kURLErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return kURLErrorUnsupportedURL;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return kURLErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT:
      return kURLErrorCannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
      return kURLErrorTimedOut;
    case CURLE_TOO_MANY_REDIRECTS:
      return kURLErrorHTTPTooManyRedirects;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
      return kURLErrorNetworkConnectionLost;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return kURLErrorSecureConnectionFailed;
    default:
      return kURLErrorUnknown;
  }
}

using Clock = std::chrono::steady_clock;

// Whether the numeric address `ip` (as libcurl reports the peer) is a
// loopback address.
bool isLoopbackAddress(const char* ip) {
  if (!ip)
    return false;
  in_addr v4;
  if (inet_pton(AF_INET, ip, &v4) == 1)
    return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6;
  if (inet_pton(AF_INET6, ip, &v6) != 1)
    return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6))
    return true;
  // An IPv4 address mapped into IPv6.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// State of one transfer, shared by libcurl's callbacks on the connection's
// thread.
struct Transfer {
  CURL* curl = nullptr;
  URLConnectionDelegate* delegate = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  bool responseSent = false;
  // Set by onProgress before it aborts, so that run can report a time-out instead of the generic
  // abort.
  bool timedOut = false;
  bool plainHttpLoopbackOnly = false;
  bool refusedHop = false;
  Clock::duration idleLimit{};
  Clock::time_point lastActivity;
  curl_off_t lastDown = 0;
  curl_off_t lastUp = 0;

  // The final response's status is known once its body starts or the
  // transfer ends; the bodies of followed redirects never reach us.
  void sendResponse() {
    if (responseSent)
      return;
    responseSent = true;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    delegate->didReceiveResponse(static_cast<int>(status),
                                 length < 0 ? -1 : length);
  }
};

size_t onData(char* data, size_t size, size_t count, void* user) {
  Transfer* transfer = static_cast<Transfer*>(user);
  if (*transfer->cancelled)
    return 0;  // Ends the transfer with a write error.
  // The delegate may cancel from inside didReceiveResponse, so the flag is read again before any
  // data is delivered.
  transfer->sendResponse();
  if (*transfer->cancelled)
    return 0;
  transfer->delegate->didReceiveData(data, size * count);
  return size * count;
}

// libcurl calls this even while no bytes move, which lets a stalled transfer notice a cancel or
// the idle limit. A change in either count restarts the clock: with a limit of 60000 ms, a byte
// every 50 seconds keeps the transfer going.
int onProgress(void* user,
               curl_off_t,
               curl_off_t downloaded,
               curl_off_t,
               curl_off_t uploaded) {
  Transfer* transfer = static_cast<Transfer*>(user);
  if (*transfer->cancelled)
    return 1;
  Clock::time_point now = Clock::now();
  if (downloaded != transfer->lastDown || uploaded != transfer->lastUp) {
    transfer->lastDown = downloaded;
    transfer->lastUp = uploaded;
    transfer->lastActivity = now;
  } else if (now - transfer->lastActivity > transfer->idleLimit) {
    transfer->timedOut = true;
    return 1;
  }
  return 0;
}

// Called once per request, redirects included, after connecting and before
// anything is sent.
int onRequestReady(void* user, char* peerAddress, char*, int, int) {
  Transfer* transfer = static_cast<Transfer*>(user);
  if (!transfer->plainHttpLoopbackOnly)
    return CURL_PREREQFUNC_OK;
  const char* scheme = nullptr;
  curl_easy_getinfo(transfer->curl, CURLINFO_SCHEME, &scheme);
  // The peer's address decides, not the host name in the URL. Case is ignored because libcurl may
  // report the scheme as HTTP.
  if (scheme && strcasecmp(scheme, "http") == 0 &&
      !isLoopbackAddress(peerAddress)) {
    transfer->refusedHop = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace

// Field names match without regard to case, so setting content-type drops every earlier
// Content-Type, duplicates from addValue included, and appends the new one at the end.
void URLRequest::setValue(const std::string& value, const std::string& field) {
  for (auto it = headers_.begin(); it != headers_.end();) {
    if (strcasecmp(it->first.c_str(), field.c_str()) == 0)
      it = headers_.erase(it);
    else
      ++it;
  }
  headers_.emplace_back(field, value);
}

void URLRequest::addValue(const std::string& value, const std::string& field) {
  headers_.emplace_back(field, value);
}

URLConnection::URLConnection(const URLRequest& request,
                             URLConnectionDelegate* delegate)
    : request_(request), delegate_(delegate) {}

// The thread uses this object and the delegate, so both must last until join returns. A delegate
// callback must not destroy the connection, as the thread would then join itself.
URLConnection::~URLConnection() {
  cancel();
  if (thread_.joinable())
    thread_.join();
}

// thread_ stays joinable after run returns, so a second start does nothing and a connection serves
// one transfer.
void URLConnection::start() {
  if (!thread_.joinable())
    thread_ = std::thread(&URLConnection::run, this);
}

void URLConnection::cancel() {
  cancelled_ = true;
}

void URLConnection::run() {
  platform_support::InitCurl();
  CURL* curl = curl_easy_init();
  if (!curl) {
    if (!cancelled_)
      delegate_->didFail(kURLErrorUnknown, "cannot create a transfer");
    return;
  }
  Transfer transfer;
  transfer.curl = curl;
  transfer.delegate = delegate_;
  transfer.cancelled = &cancelled_;
  transfer.plainHttpLoopbackOnly = request_.restrictsPlainHttpToLoopback();
  // An interval of 0.5 becomes 500 ms; zero, a negative value or less than a millisecond gives the
  // default of 60000.
  long timeoutMs = static_cast<long>(request_.timeoutInterval() * 1000);
  if (timeoutMs <= 0)
    timeoutMs = 60000;
  transfer.idleLimit = std::chrono::milliseconds(timeoutMs);
  transfer.lastActivity = Clock::now();

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request_.allHTTPHeaderFields())
    headers = platform_support::AppendHeaderField(headers, name, value);
  headers = platform_support::AppendNoExpect(headers);

  curl_easy_setopt(curl, CURLOPT_URL, request_.url().c_str());
  platform_support::ApplyTransferRules(
      curl, request_.allowsInsecureRedirects()
                ? platform_support::Redirects::kHttpOrHttps
                : platform_support::Redirects::kHttpsOnly);
  // The request's time-out bounds connecting too, as the platform's
  // interval does. No HTTP version is forced: this API gives no status
  // text, and curl may take HTTP/2 over TLS. A body without a type goes as
  // form data, which curl and the platform's URL loading both send.
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, onRequestReady);
  curl_easy_setopt(curl, CURLOPT_PREREQDATA, &transfer);
  // A tiny positive duration such as 0.0004 truncates to 0, which libcurl reads as no limit, hence
  // the minimum of 1.
  if (request_.maximumDuration() > 0) {
    curl_easy_setopt(
        curl, CURLOPT_TIMEOUT_MS,
        std::max(1L, static_cast<long>(request_.maximumDuration() * 1000)));
  }
  const std::string& method = request_.httpMethod();
  if (method == "POST" || !request_.httpBody().empty()) {
    // The explicit size lets a body hold null bytes. libcurl does not copy it, so the bytes must
    // stay put until curl_easy_perform returns.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request_.httpBody().size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request_.httpBody().data());
  }
  if (method != "GET" && method != "POST")
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());

  CURLcode result = curl_easy_perform(curl);
  if (!cancelled_) {
    if (result == CURLE_OK) {
      // An empty body never reaches onData, so the response is delivered here, ahead of
      // didFinishLoading.
      transfer.sendResponse();
      if (!cancelled_)
        delegate_->didFinishLoading();
    } else if (transfer.refusedHop) {
      delegate_->didFail(kURLErrorAppTransportSecurityRequiresSecureConnection,
                         "A plain http request may go to this machine only.");
    } else if (transfer.timedOut) {
      delegate_->didFail(kURLErrorTimedOut, "The request timed out.");
    } else {
      delegate_->didFail(errorCodeFor(result), curl_easy_strerror(result));
    }
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(headers);
}

}  // namespace foundation
