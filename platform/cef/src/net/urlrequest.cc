// CefURLRequest over libcurl. The transfer runs on the IO thread (see
// curl_service.h); every client callback runs on the thread that created the
// request: on IO as the transfer makes progress, on another thread from its
// task queue.

#include "include/cef_urlrequest.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "include/base/cef_logging.h"
#include "include/cef_stream.h"
#include "include/cef_task.h"
#include "platform_support/curl_rules.h"
#include "src/base/hex.h"
#include "src/base/resource_task.h"
#include "src/common/request_impl.h"
#include "src/common/response_impl.h"
#include "src/net/curl_service.h"

namespace {

using cef_internal::CurlOutcome;
using cef_internal::CurlResponseInfo;
using cef_internal::CurlService;
using cef_internal::CurlTransfer;

constexpr CefThreadId kThreads[] = {
    TID_UI,
    TID_IO,
    TID_FILE,
    TID_FILE_USER_BLOCKING,
    TID_PROCESS_LAUNCHER,
    TID_CACHE,
    TID_RENDERER,
    TID_DB,
};

bool CurrentThread(CefThreadId* thread) {
  for (CefThreadId candidate : kThreads) {
    if (CefCurrentlyOn(candidate)) {
      *thread = candidate;
      return true;
    }
  }
  return false;
}

// Percent-encodes spaces and non-ASCII bytes, as a browser does before it
// sends a URL; curl refuses the one and would send the other raw. False for
// control characters, which no URL holds.
bool EncodeUrl(const std::string& url, std::string* encoded) {
  encoded->clear();
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7f)
      return false;
    if (c == ' ' || c >= 0x80) {
      cef_internal::AppendPercentEscape(c, encoded);
    } else {
      *encoded += static_cast<char>(c);
    }
  }
  return true;
}

bool IsHttpScheme(const std::string& url) {
  CURLU* parsed = curl_url();
  char* scheme = nullptr;
  bool ok = curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  // curl lower-cases the scheme.
  ok = ok && (std::string(scheme) == "http" || std::string(scheme) == "https");
  curl_free(scheme);
  curl_url_cleanup(parsed);
  return ok;
}

// Lets a transfer that never started go: its hooks hold its request.
void DropHooks(CurlTransfer* transfer) {
  transfer->on_data = nullptr;
  transfer->on_upload_progress = nullptr;
  transfer->on_done = nullptr;
}

bool HasLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// The body of the request: its elements' bytes (and files) in order.
bool CollectBody(CefRefPtr<CefPostData> post_data, std::string* body) {
  if (!post_data)
    return true;
  CefPostData::ElementVector elements;
  post_data->GetElements(elements);
  for (const auto& element : elements) {
    if (element->GetType() == PDE_TYPE_BYTES) {
      std::string bytes(element->GetBytesCount(), '\0');
      bytes.resize(element->GetBytes(bytes.size(), &bytes[0]));
      body->append(bytes);
    } else if (element->GetType() == PDE_TYPE_FILE) {
      CefRefPtr<CefStreamReader> reader =
          CefStreamReader::CreateForFile(element->GetFile());
      if (!reader) {
        PLOG(WARNING) << "URL request: cannot read upload file "
                      << element->GetFile().ToString();
        return false;
      }
      char buffer[65536];
      size_t n;
      while ((n = reader->Read(buffer, 1, sizeof(buffer))) > 0)
        body->append(buffer, n);
    }
  }
  return true;
}

class URLRequestImpl : public CefURLRequest {
 public:
  URLRequestImpl(CefRefPtr<CefRequest> request,
                 CefRefPtr<CefURLRequestClient> client,
                 CefThreadId thread)
      : request_(request), client_(client), thread_(thread) {}

  // Sets up the transfer and starts it; false when it cannot start.
  bool Start();

  // CefURLRequest methods:
  CefRefPtr<CefRequest> GetRequest() override { return request_; }
  CefRefPtr<CefURLRequestClient> GetClient() override { return client_; }
  Status GetRequestStatus() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
  }
  ErrorCode GetRequestError() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
  }
  CefRefPtr<CefResponse> GetResponse() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return response_.get();
  }
  void Cancel() override;

 private:
  // Posts `method` to the creating thread with a reference to this
  // request, which is dropped there.
  void PostToOwner(CefRefPtr<URLRequestImpl> self,
                   void (URLRequestImpl::*method)());
  // Owner thread: hands pending body bytes to the client.
  void DeliverData();
  void DeliverUploadProgress(int64 current, int64 total);
  void OnTransferDone(const CurlOutcome& outcome);
  void NotifyCanceled();
  void UpdateResponse(const CurlResponseInfo& info);

  const CefRefPtr<CefRequest> request_;
  const CefRefPtr<CefURLRequestClient> client_;
  const CefThreadId thread_;
  // Owner thread only, like everything below that mutex_ does not guard.
  std::shared_ptr<CurlTransfer> transfer_;
  bool finished_ = false;  // OnRequestComplete has come or is posted
  int64 received_ = 0;
  int response_lines_ = -1;  // CurlResponseInfo::lines of response_
  std::string delivery_;     // the bytes being delivered

  std::mutex mutex_;  // for the getters, which may be called anywhere
  Status status_ = UR_IO_PENDING;
  ErrorCode error_ = ERR_NONE;
  CefRefPtr<CefResponseImpl> response_;

  IMPLEMENT_REFCOUNTING(URLRequestImpl);
};

bool URLRequestImpl::Start() {
  std::string given = request_->GetURL().ToString();
  std::string url;
  if (given.empty() || !EncodeUrl(given, &url) || !IsHttpScheme(url)) {
    LOG(WARNING) << "URL request not started: unusable URL \"" << given << "\"";
    return false;
  }
  std::string method = request_->GetMethod().ToString();
  if (method.empty() || HasLineBreak(method) ||
      method.find(' ') != std::string::npos) {
    method = "GET";
  }
  auto transfer = std::make_shared<CurlTransfer>();
  if (!CollectBody(request_->GetPostData(), &transfer->body))
    return false;

  CefRequest::HeaderMap header_map;
  request_->GetHeaderMap(header_map);
  bool has_content_type = false;
  for (const auto& [key, value] : header_map) {
    std::string name = key.ToString(), text = value.ToString();
    if (name.empty() || HasLineBreak(name) || HasLineBreak(text) ||
        name.find(':') != std::string::npos) {
      LOG(WARNING) << "URL request: header \"" << name << "\" left out";
      continue;
    }
    if (curl_strequal(name.c_str(), "content-type"))
      has_content_type = true;
    transfer->headers =
        platform_support::AppendHeaderField(transfer->headers, name, text);
  }
  transfer->headers = platform_support::AppendNoExpect(transfer->headers);
  // No content type the caller did not set: curl would give a body the form
  // type, where the browser engine sends none.
  if (!has_content_type)
    transfer->headers = curl_slist_append(transfer->headers, "Content-Type:");

  CURL* easy = transfer->easy;
  cef_internal::CurlTimeouts timeouts = cef_internal::GetCurlTimeouts();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  platform_support::ApplyTransferRules(easy);
  // HTTP/1.1, whose status line carries the reason phrase that the response
  // gives as its status text.
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  // 30 s to connect by default, whatever the idle time-out.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connect_ms);
  // The idle time-out is the service's own check; curl's low-speed check
  // stays as a backstop.
  transfer->idle_ms = timeouts.idle_ms;
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, timeouts.idle_ms / 1000));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
  if (method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    if (method != "POST")
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || !transfer->body.empty()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(transfer->body.size()));
      curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }
  }

  // The hooks run on the IO thread. on_done holds the reference that keeps
  // this request alive until the end has been delivered; the others may use
  // the raw pointer because they only run before on_done. A request made on
  // IO hears of its data and its end right there, without a post.
  URLRequestImpl* raw = this;
  transfer->on_data = [raw] {
    if (CefCurrentlyOn(raw->thread_))
      raw->DeliverData();
    else
      raw->PostToOwner(raw, &URLRequestImpl::DeliverData);
  };
  transfer->on_upload_progress = [raw](int64 current, int64 total) {
    if (CefCurrentlyOn(raw->thread_)) {
      raw->DeliverUploadProgress(current, total);
      return;
    }
    CefRefPtr<URLRequestImpl> self(raw);
    cef_internal::PostOnceTask(raw->thread_, [self, current, total] {
      self->DeliverUploadProgress(current, total);
    });
  };
  CefRefPtr<URLRequestImpl> keep_alive(this);
  transfer->on_done = [keep_alive](const CurlOutcome& outcome) mutable {
    CefRefPtr<URLRequestImpl> self = std::move(keep_alive);
    if (CefCurrentlyOn(self->thread_)) {
      self->OnTransferDone(outcome);
      return;
    }
    CefThreadId thread = self->thread_;
    cef_internal::PostOnceTask(
        thread, [self, outcome] { self->OnTransferDone(outcome); });
  };

  if (auto* impl = dynamic_cast<CefRequestImpl*>(request_.get()))
    impl->SetReadOnly();
  transfer_ = transfer;
  bool started;
  if (CefCurrentlyOn(TID_IO)) {
    started = CurlService::Get()->Start(transfer);
  } else {
    // The transfers run on IO; the callbacks still come to this thread.
    started = cef_internal::PostOnceTask(TID_IO, [transfer] {
      if (!CurlService::Get()->Start(transfer))
        DropHooks(transfer.get());
    });
  }
  if (!started) {
    // The hooks hold this request: without them nothing keeps it.
    DropHooks(transfer.get());
    transfer_ = nullptr;
    LOG(WARNING) << "URL request not started: the IO thread does not run";
  }
  return started;
}

void URLRequestImpl::PostToOwner(CefRefPtr<URLRequestImpl> self,
                                 void (URLRequestImpl::*method)()) {
  cef_internal::PostOnceTask(thread_,
                             [self, method] { (self.get()->*method)(); });
}

void URLRequestImpl::UpdateResponse(const CurlResponseInfo& info) {
  // Built once per header block: the end of a small transfer brings the
  // same headers its data did.
  if (!info.received || info.lines == response_lines_)
    return;
  response_lines_ = info.lines;
  CefRefPtr<CefResponseImpl> response = new CefResponseImpl();
  response->SetStatus(info.status);
  response->SetStatusText(info.status_text);
  CefResponse::HeaderMap headers;
  for (const auto& [name, value] : info.headers) {
    headers.emplace(name, value);
    if (curl_strequal(name.c_str(), "content-type"))
      response->SetMimeType(value.substr(0, value.find(';')));
  }
  response->SetHeaderMap(headers);
  response->SetReadOnly();
  std::lock_guard<std::mutex> lock(mutex_);
  response_ = response;
}

void URLRequestImpl::DeliverData() {
  if (!transfer_)
    return;
  // The two buffers trade places at every delivery, each keeping its
  // capacity, so that a large body is not copied again as it grows.
  std::string& data = delivery_;
  CurlResponseInfo info;
  transfer_->TakePending(&data, &info);
  if (finished_ || data.empty())
    return;
  if (!response_)
    UpdateResponse(info);
  int64 total = info.chunked ? -1 : info.content_length;
  CefRefPtr<CefURLRequest> self(this);
  client_->OnDownloadData(self, data.data(), data.size());
  if (finished_)
    return;  // canceled inside the callback
  received_ += static_cast<int64>(data.size());
  client_->OnDownloadProgress(self, received_, total);
}

void URLRequestImpl::DeliverUploadProgress(int64 current, int64 total) {
  if (!finished_)
    client_->OnUploadProgress(this, current, total);
}

void URLRequestImpl::OnTransferDone(const CurlOutcome& outcome) {
  DeliverData();  // whatever arrived after the last delivery
  std::string().swap(delivery_);
  std::shared_ptr<CurlTransfer> transfer = std::move(transfer_);
  if (finished_)
    return;  // canceled; that completion is on its way
  finished_ = true;
  CurlResponseInfo info;
  {
    std::lock_guard<std::mutex> lock(transfer->mutex);
    info = transfer->response;
  }
  UpdateResponse(info);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (outcome.code == CURLE_OK) {
      status_ = UR_SUCCESS;
    } else {
      status_ = UR_FAILED;
      error_ = cef_internal::CurlErrorToCefError(outcome, info);
    }
  }
  client_->OnRequestComplete(this);
}

void URLRequestImpl::Cancel() {
  if (!CefCurrentlyOn(thread_)) {
    PostToOwner(this, &URLRequestImpl::Cancel);
    return;
  }
  if (finished_)
    return;
  finished_ = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = UR_CANCELED;
    error_ = ERR_ABORTED;
  }
  if (transfer_)
    CurlService::Get()->Cancel(transfer_);
  // Never inside the caller's callback: the completion comes from the queue.
  PostToOwner(this, &URLRequestImpl::NotifyCanceled);
}

void URLRequestImpl::NotifyCanceled() {
  client_->OnRequestComplete(this);
}

}  // namespace

// static
CefRefPtr<CefURLRequest> CefURLRequest::Create(
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefURLRequestClient> client,
    CefRefPtr<CefRequestContext> request_context) {
  if (!request || !client) {
    LOG(WARNING) << "URL request not started: no request or no client";
    return nullptr;
  }
  if (request_context) {
    LOG(WARNING) << "URL request: only the global request context exists; "
                    "the given one is ignored";
  }
  CefThreadId thread;
  if (!CurrentThread(&thread)) {
    LOG(ERROR) << "URL request not started: not called on a CEF thread";
    return nullptr;
  }
  CefRefPtr<URLRequestImpl> impl = new URLRequestImpl(request, client, thread);
  if (!impl->Start())
    return nullptr;
  return impl.get();
}
