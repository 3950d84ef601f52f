#include "src/net/curl_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "platform_support/curl_rules.h"

namespace cef_internal {

namespace {

std::atomic<long> g_connect_ms{30000};
std::atomic<long> g_idle_ms{60000};

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos)
    return std::string();
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Parses one header line into the response. A status line starts a new
// header block, so after redirects and interim responses the last block
// (the final response) is what remains.
void ParseHeaderLine(const std::string& raw, CurlResponseInfo* response) {
  const int lines = response->lines + 1;
  response->lines = lines;
  std::string line = Trim(raw);
  if (line.compare(0, 5, "HTTP/") == 0) {
    *response = CurlResponseInfo();
    response->lines = lines;
    response->received = true;
    size_t code_begin = line.find(' ');
    if (code_begin == std::string::npos)
      return;
    std::string rest = Trim(line.substr(code_begin + 1));
    size_t code_end = rest.find(' ');
    response->status = atoi(rest.substr(0, code_end).c_str());
    if (code_end != std::string::npos)
      response->status_text = Trim(rest.substr(code_end + 1));
    return;
  }
  size_t colon = line.find(':');
  if (line.empty() || colon == std::string::npos)
    return;
  std::string name = Trim(line.substr(0, colon));
  std::string value = Trim(line.substr(colon + 1));
  std::string lower = Lower(name);
  if (lower == "content-length") {
    char* end = nullptr;
    long long length = strtoll(value.c_str(), &end, 10);
    if (end && *end == '\0' && !value.empty() && length >= 0)
      response->content_length = length;
  } else if (lower == "transfer-encoding" &&
             Lower(value).find("chunked") != std::string::npos) {
    response->chunked = true;
  }
  response->headers.emplace_back(std::move(name), std::move(value));
}

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  transfer->last_activity = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(transfer->mutex);
  ParseHeaderLine(std::string(data, size * n), &transfer->response);
  return size * n;
}

size_t OnBody(char* data, size_t size, size_t n, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  size_t length = size * n;
  transfer->last_activity = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(transfer->mutex);
    if (transfer->cancel)
      return length;  // dropped; the transfer is about to be removed
    // Paused before the piece is taken: curl keeps it, and the rest of the
    // buffer it came in, until the owner has taken what is pending.
    if (transfer->pending.size() >= CurlTransfer::kMaxPending) {
      transfer->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    transfer->pending.append(data, length);
    if (transfer->data_signalled)
      return length;
    transfer->data_signalled = true;
  }
  CurlService::Get()->SignalData(transfer);
  return length;
}

int OnProgress(void* user,
               curl_off_t,
               curl_off_t,
               curl_off_t total,
               curl_off_t now) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  if (total > 0 && now != transfer->upload_reported &&
      transfer->on_upload_progress) {
    transfer->upload_reported = now;
    transfer->upload_total = total;
    transfer->last_activity = std::chrono::steady_clock::now();
    if (!transfer->upload_signalled) {
      transfer->upload_signalled = true;
      CurlService::Get()->SignalData(transfer);
    }
  }
  return 0;
}

}  // namespace

CurlTransfer::CurlTransfer() : easy(curl_easy_init()) {
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &CurlService::OpenedSocket);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, CurlService::Get());
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlService::BeforeRequest);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, CurlService::Get());
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION,
                   &CurlService::CloseSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, CurlService::Get());
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
}

CurlTransfer::~CurlTransfer() {
  // A started transfer's handle is cleaned up by the IO thread.
  if (easy)
    curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
}

void CurlTransfer::TakePending(std::string* data,
                               CurlResponseInfo* response_out) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex);
    data->clear();
    data->swap(pending);
    data_signalled = false;
    *response_out = response;
    if (paused) {
      paused = false;
      resume = true;
      wake = true;
    }
  }
  if (wake)
    CurlService::Get()->Notify();
}

// static
CurlService* CurlService::Get() {
  // Never destroyed: the IO thread may drive it while the process exits.
  static CurlService* service = new CurlService();
  return service;
}

CurlService::CurlService() {
  platform_support::InitCurl();
  multi_ = curl_multi_init();
}

CurlService::~CurlService() = default;

bool CurlService::Start(std::shared_ptr<CurlTransfer> transfer) {
  TaskThread* thread = TaskThread::Current();
  if (!thread || !CefCurrentlyOn(TID_IO) || ending_)
    return false;
  if (!attached_) {
    thread->SetPump(this);
    attached_ = true;
  }
  started_.push_back(std::move(transfer));
  // Out at once, also when an owner starts it from a hook (the next of a
  // run of downloads), while the caller goes on with its own preparations
  // (the temporary file of a download). What this round brings for other
  // transfers waits for DoWork's next round: nothing is delivered inside
  // this call.
  AddStarted();
  int running = 0;
  curl_multi_perform(multi_, &running);
  return true;
}

void CurlService::Cancel(const std::shared_ptr<CurlTransfer>& transfer) {
  {
    std::lock_guard<std::mutex> lock(transfer->mutex);
    transfer->cancel = true;
  }
  Notify();
}

void CurlService::Notify() {
  requests_pending_ = true;
  // On the IO thread DoWork looks at it before the thread sleeps.
  if (!CefCurrentlyOn(TID_IO))
    Wake();
}

void CurlService::Wake() {
  curl_multi_wakeup(multi_);
}

void CurlService::Sleep(long timeout_ms) {
  // Returns on activity, on Wake(), when curl's own timers are due, or when
  // the next idle check is.
  curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout_ms), nullptr);
}

void CurlService::SignalData(CurlTransfer* transfer) {
  auto it = active_.find(transfer->easy);
  if (it != active_.end())
    signalled_.push_back(it->second);
}

// static
int CurlService::OpenedSocket(void* service,
                              curl_socket_t socket,
                              curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN)
    static_cast<CurlService*>(service)->sockets_.insert(socket);
  return CURL_SOCKOPT_OK;
}

// static
int CurlService::BeforeRequest(void* service,
                               char* peer_ip,
                               char* local_ip,
                               int peer_port,
                               int local_port) {
  static_cast<CurlService*>(service)->CheckBeforeRequest(peer_ip, local_ip,
                                                         peer_port, local_port);
  return CURL_PREREQFUNC_OK;
}

// static
int CurlService::CloseSocket(void* service, curl_socket_t socket) {
  static_cast<CurlService*>(service)->sockets_.erase(socket);
  return close(socket);
}

namespace {

// The numeric address and port of a socket's end, as curl writes them.
bool EndpointIs(const sockaddr_storage& address,
                socklen_t length,
                const char* ip,
                int port) {
  char text[INET6_ADDRSTRLEN] = {};
  int actual_port = 0;
  if (address.ss_family == AF_INET && length >= sizeof(sockaddr_in)) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof(text));
    actual_port = ntohs(in->sin_port);
  } else if (address.ss_family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof(text));
    actual_port = ntohs(in6->sin6_port);
  } else {
    return false;
  }
  return actual_port == port && ip && strcmp(text, ip) == 0;
}

}  // namespace

void CurlService::CheckBeforeRequest(const char* peer_ip,
                                     const char* local_ip,
                                     int peer_port,
                                     int local_port) {
  // curl names the connection by its two ends; the socket with those ends is
  // the one the request goes out on.
  for (curl_socket_t socket : sockets_) {
    sockaddr_storage local{}, peer{};
    socklen_t local_length = sizeof(local), peer_length = sizeof(peer);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local),
                    &local_length) != 0 ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peer_length) !=
            0 ||
        !EndpointIs(local, local_length, local_ip, local_port) ||
        !EndpointIs(peer, peer_length, peer_ip, peer_port)) {
      continue;
    }
    char byte;
    if (recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
      LOG(WARNING) << "URL request: bytes past the end of a response; the "
                      "connection is not used again";
      // curl still owns and closes it; the request fails to go out on it,
      // and curl sends it again on a new connection as it does on any
      // reused connection found closed.
      shutdown(socket, SHUT_RDWR);
    }
    return;
  }
}

void CurlService::AddStarted() {
  if (started_.empty())
    return;
  std::vector<std::shared_ptr<CurlTransfer>> added;
  added.swap(started_);
  for (auto& transfer : added) {
    transfer->last_activity = std::chrono::steady_clock::now();
    CURLMcode code = curl_multi_add_handle(multi_, transfer->easy);
    if (code != CURLM_OK) {
      // Its owner hears of it in this round's end, not inside Start.
      refused_.emplace_back(std::move(transfer), code);
      continue;
    }
    active_[transfer->easy] = transfer;
  }
}

void CurlService::EndRefused() {
  std::vector<std::pair<std::shared_ptr<CurlTransfer>, CURLMcode>> refused;
  refused.swap(refused_);
  for (auto& [transfer, code] : refused) {
    LOG(WARNING) << "URL request: the transfer cannot start: "
                 << curl_multi_strerror(code);
    CurlOutcome outcome;
    outcome.code =
        code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
    outcome.message = curl_multi_strerror(code);
    End(transfer, outcome, true);
  }
}

void CurlService::ApplyRequests() {
  if (!requests_pending_.exchange(false))
    return;
  // curl_easy_pause may call the body callback, which takes the transfer's
  // lock, so it runs after the locks are released.
  std::vector<CURL*> canceled, resumed;
  for (auto& [easy, transfer] : active_) {
    std::lock_guard<std::mutex> lock(transfer->mutex);
    if (transfer->cancel) {
      canceled.push_back(easy);
    } else if (transfer->resume) {
      transfer->resume = false;
      resumed.push_back(easy);
    }
  }
  for (CURL* easy : resumed) {
    active_[easy]->last_activity = std::chrono::steady_clock::now();
    curl_easy_pause(easy, CURLPAUSE_CONT);
  }
  for (CURL* easy : canceled) {
    CurlOutcome outcome;
    outcome.code = CURLE_ABORTED_BY_CALLBACK;
    Finish(easy, outcome);
  }
}

void CurlService::DeliverSignals() {
  std::vector<std::shared_ptr<CurlTransfer>> signalled;
  signalled.swap(signalled_);
  for (auto& transfer : signalled) {
    DeliverUploadProgress(transfer.get());
    // Cleared by Finish: the transfer has ended and on_done delivered.
    if (transfer->on_data)
      transfer->on_data();
  }
}

// static
void CurlService::DeliverUploadProgress(CurlTransfer* transfer) {
  if (!transfer->upload_signalled)
    return;
  transfer->upload_signalled = false;
  if (transfer->on_upload_progress)
    transfer->on_upload_progress(transfer->upload_reported,
                                 transfer->upload_total);
}

long CurlService::DoWork() {
  if (active_.empty() && started_.empty() && refused_.empty() &&
      !requests_pending_) {
    return -1;
  }
  long sleep_ms;
  // The hooks may start, cancel or resume transfers; those are dealt with
  // before the thread sleeps.
  do {
    AddStarted();
    ApplyRequests();
    int running = 0;
    curl_multi_perform(multi_, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE)
        continue;
      CurlOutcome outcome;
      outcome.code = message->data.result;
      Finish(message->easy_handle, outcome);
    }
    EndRefused();
    DeliverSignals();
    sleep_ms = CheckIdle();
  } while (!started_.empty() || !refused_.empty() || requests_pending_);
  return active_.empty() ? -1 : sleep_ms;
}

void CurlService::OnThreadEnd() {
  // The browser threads stop: what is still running, and what was started
  // during the last tasks, ends here. Its owners hear nothing more (their
  // thread is gone), and no transfer keeps the hooks that hold its owner.
  ending_ = true;
  attached_ = false;
  CurlOutcome outcome;
  outcome.code = CURLE_ABORTED_BY_CALLBACK;
  std::vector<std::shared_ptr<CurlTransfer>> started;
  started.swap(started_);
  for (auto& transfer : started)
    End(transfer, outcome, false);
  for (auto& [transfer, code] : refused_)
    End(transfer, outcome, false);
  refused_.clear();
  signalled_.clear();
  while (!active_.empty())
    Finish(active_.begin()->first, outcome, false);
  // Kept connections stay in the cache, and in sockets_, for the next start.
  requests_pending_ = false;
  ending_ = false;
}

void CurlService::Finish(CURL* easy, CurlOutcome outcome, bool deliver) {
  auto it = active_.find(easy);
  if (it == active_.end())
    return;
  std::shared_ptr<CurlTransfer> transfer = it->second;
  active_.erase(it);
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &outcome.os_errno);
  curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT,
                    &outcome.ssl_verify_result);
  outcome.message = transfer->error;

  // The connection goes back to the multi handle's cache before the owner
  // hears of the end, so that a request it starts at once can take it.
  curl_multi_remove_handle(multi_, easy);
  End(transfer, outcome, deliver);
}

// static
void CurlService::End(const std::shared_ptr<CurlTransfer>& transfer,
                      const CurlOutcome& outcome,
                      bool deliver) {
  CURL* easy = transfer->easy;
  transfer->easy = nullptr;  // this thread cleans it up below
  // What the upload did comes before the end.
  if (deliver)
    DeliverUploadProgress(transfer.get());
  std::function<void(const CurlOutcome&)> on_done;
  on_done.swap(transfer->on_done);
  transfer->on_data = nullptr;
  transfer->on_upload_progress = nullptr;
  // The owner hears of the end before the handle's clean-up.
  if (deliver && on_done)
    on_done(outcome);
  on_done = nullptr;
  curl_easy_cleanup(easy);
}

long CurlService::CheckIdle() {
  // curl's own low-speed check averages over several seconds, so a stall
  // right after some data would outlast the time-out; this one is exact.
  auto now = std::chrono::steady_clock::now();
  long sleep_ms = 1000;
  std::vector<CURL*> idle;
  for (auto& [easy, transfer] : active_) {
    {
      std::lock_guard<std::mutex> lock(transfer->mutex);
      if (transfer->paused) {
        // Waiting for its owner is not idleness.
        transfer->last_activity = now;
        continue;
      }
    }
    long quiet =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                              now - transfer->last_activity)
                              .count());
    if (quiet >= transfer->idle_ms) {
      idle.push_back(easy);
    } else {
      sleep_ms = std::min(sleep_ms, transfer->idle_ms - quiet);
    }
  }
  for (CURL* easy : idle) {
    CurlOutcome outcome;
    outcome.code = CURLE_OPERATION_TIMEDOUT;
    Finish(easy, outcome);
  }
  return std::max(sleep_ms, 1L);
}

CurlTimeouts GetCurlTimeouts() {
  return CurlTimeouts{g_connect_ms.load(), g_idle_ms.load()};
}

void SetCurlTimeouts(CurlTimeouts timeouts) {
  g_connect_ms = timeouts.connect_ms;
  g_idle_ms = timeouts.idle_ms;
}

}  // namespace cef_internal
