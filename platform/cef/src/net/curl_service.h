// Every URL request's transfer runs in one curl multi handle (and so one
// connection cache) that CEF's IO thread drives between its tasks: a request
// started on IO goes out from there at once, and its answer is handled there
// when it arrives, with no thread of its own in between.

#ifndef CEF_SRC_NET_CURL_SERVICE_H_
#define CEF_SRC_NET_CURL_SERVICE_H_

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "include/internal/cef_types.h"
#include "src/base/task_thread.h"

namespace cef_internal {

// What the transfer learned of the final response (the last header block).
struct CurlResponseInfo {
  bool received = false;  // a status line has arrived
  int status = 0;
  std::string status_text;
  std::vector<std::pair<std::string, std::string>> headers;
  int64 content_length = -1;  // -1 when the response has none
  bool chunked = false;
  // Header lines seen so far, of every block: tells a reader whether the
  // response changed since it last looked.
  int lines = 0;
};

// How a transfer ended.
struct CurlOutcome {
  CURLcode code = CURLE_OK;
  long os_errno = 0;
  long ssl_verify_result = 0;
  std::string message;  // curl's error text
};

// One transfer. The owner fills the set-up fields, hands it to
// CurlService::Start and from then on touches only the fields under `mutex`.
// The IO thread runs the easy handle and calls the hooks between curl's
// calls, never inside them; a hook hands its news to the owner's thread, or
// delivers it at once when that is the IO thread.
struct CurlTransfer {
  // The size of the buffer curl reads a transfer's answer into.
  static constexpr long kReceiveBuffer = 256 * 1024;
  // Body bytes a transfer may hold for its owner before it pauses until the
  // owner has taken them: one receive buffer, so that a transfer keeps at
  // most about one chunk undelivered (curl holds the rest of the buffer it
  // was reading), whether its owner falls behind or stops after the first
  // bytes. `pending` stays below this plus one piece of curl's
  // (CURL_MAX_WRITE_SIZE), and so does each delivery.
  static constexpr size_t kMaxPending = kReceiveBuffer;

  CurlTransfer();
  ~CurlTransfer();

  // Set up by the owner before Start.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  // Called on the IO thread, in the order things happened and never inside
  // curl: new body bytes are pending (at most once until the owner takes
  // them), upload progress changed, and the end (the last call for this
  // transfer; also after a cancel). A transfer that ends with its thread
  // gets none of them: its hooks are dropped.
  std::function<void()> on_data;
  std::function<void(int64 current, int64 total)> on_upload_progress;
  std::function<void(const CurlOutcome&)> on_done;

  // Shared between the IO thread and the owner.
  std::mutex mutex;
  CurlResponseInfo response;    // guarded by mutex
  std::string pending;          // body bytes not yet taken; guarded by mutex
  bool data_signalled = false;  // on_data called, bytes not taken yet
  bool paused = false;          // the service paused the transfer
  bool resume = false;          // the owner wants it resumed
  bool cancel = false;          // the owner wants it stopped
  // Upload progress not yet handed to on_upload_progress; IO thread only.
  int64 upload_reported = -1;
  int64 upload_total = 0;
  bool upload_signalled = false;
  char error[CURL_ERROR_SIZE] = {};  // curl's error text; IO thread
  // When bytes last arrived (or were sent); IO thread only.
  std::chrono::steady_clock::time_point last_activity;
  long idle_ms = 60000;  // set up by the owner

  // Takes the pending bytes and the response seen so far. Resumes a
  // transfer that was paused because kMaxPending bytes were pending.
  void TakePending(std::string* data, CurlResponseInfo* response);
};

class CurlService : public TaskThread::Pump {
 public:
  // The process's service; it attaches itself to the IO thread with the
  // first transfer there, again after each restart of the browser threads.
  static CurlService* Get();

  // IO thread, also from a hook: adds the transfer and sends its request as
  // far as it goes without waiting; its hooks follow later, never inside
  // this call, and a transfer that curl will not take ends with a failure
  // in the next round. False (the transfer untouched) off the IO thread or
  // while it ends.
  bool Start(std::shared_ptr<CurlTransfer> transfer);
  // Any thread: stops a started transfer; its on_done still follows.
  void Cancel(const std::shared_ptr<CurlTransfer>& transfer);
  // Any thread: has the IO thread look at resumes and cancels.
  void Notify();
  // IO thread, from the body and progress callbacks: calls the transfer's
  // hooks once curl has done what it can with the bytes at hand. A transfer
  // that ends in the same round gets no separate call (its on_done takes the
  // bytes), which delivers a small download in one go.
  void SignalData(CurlTransfer* transfer);
  // curl's hooks for every connection's socket, on the IO thread: made,
  // about to carry a request, closed.
  static int OpenedSocket(void* service,
                          curl_socket_t socket,
                          curlsocktype purpose);
  static int BeforeRequest(void* service,
                           char* peer_ip,
                           char* local_ip,
                           int peer_port,
                           int local_port);
  static int CloseSocket(void* service, curl_socket_t socket);

  // TaskThread::Pump methods, for the IO thread:
  long DoWork() override;
  void Sleep(long timeout_ms) override;
  void Wake() override;
  void OnThreadEnd() override;

  CurlService(const CurlService&) = delete;
  CurlService& operator=(const CurlService&) = delete;

 private:
  CurlService();
  ~CurlService() override;

  // Adds the transfers started since the last round to the multi handle;
  // one that curl refuses waits in refused_ for its failure.
  void AddStarted();
  // Ends the refused transfers with a failure, as their owners hear of any
  // other.
  void EndRefused();
  // Applies the cancels and resumes asked for since the last round.
  void ApplyRequests();
  // Ends the transfer. Its on_done is called unless `deliver` is false,
  // when its hooks are only dropped.
  void Finish(CURL* easy, CurlOutcome outcome, bool deliver = true);
  // What every end does once the transfer has left the multi handle (or
  // never joined it): the last hooks, then the handle's clean-up.
  static void End(const std::shared_ptr<CurlTransfer>& transfer,
                  const CurlOutcome& outcome,
                  bool deliver);
  // Calls the hooks of the signalled transfers that are still running.
  void DeliverSignals();
  // Hands pending upload progress to on_upload_progress.
  static void DeliverUploadProgress(CurlTransfer* transfer);
  // A connection must be silent until a request is sent on it: bytes on it
  // right before one are the excess of an earlier response longer than its
  // Content-Length, which the request would read as its answer. Such a
  // connection is shut down, so that curl drops it and sends the request on
  // a new one. Looked at by the request itself, not when the last one ended,
  // because curl may hand a finished transfer's connection to another
  // before the end is read from it; the answer then waiting there is that
  // other's own.
  void CheckBeforeRequest(const char* peer_ip,
                          const char* local_ip,
                          int peer_port,
                          int local_port);
  // Ends transfers that have been idle too long; returns how long the
  // thread may sleep before the next check is due.
  long CheckIdle();

  CURLM* multi_ = nullptr;
  // Asked for by Cancel and by owners that took paused bytes.
  std::atomic<bool> requests_pending_{false};
  // IO thread only.
  bool attached_ = false;  // the IO thread's pump
  bool ending_ = false;    // inside OnThreadEnd
  std::vector<std::shared_ptr<CurlTransfer>> started_;
  std::map<CURL*, std::shared_ptr<CurlTransfer>> active_;
  // Started, but refused by the multi handle, with curl's reason.
  std::vector<std::pair<std::shared_ptr<CurlTransfer>, CURLMcode>> refused_;
  std::vector<std::shared_ptr<CurlTransfer>> signalled_;
  // The sockets of curl's connections, from OpenedSocket to CloseSocket.
  std::set<curl_socket_t> sockets_;
};

// The error code of a failed transfer.
cef_errorcode_t CurlErrorToCefError(const CurlOutcome& outcome,
                                    const CurlResponseInfo& response);

// Time-outs applied to requests created from now on: 30 s to connect and
// 60 s without data by default. Tests shorten them.
struct CurlTimeouts {
  long connect_ms;
  long idle_ms;
};
CurlTimeouts GetCurlTimeouts();
void SetCurlTimeouts(CurlTimeouts timeouts);

}  // namespace cef_internal

#endif  // CEF_SRC_NET_CURL_SERVICE_H_
