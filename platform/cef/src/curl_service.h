// The thread that runs every URL request's transfer: one curl multi handle
// (and so one connection cache) driven on a thread of its own.

#ifndef CEF_SRC_CURL_SERVICE_H_
#define CEF_SRC_CURL_SERVICE_H_

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "include/internal/cef_types.h"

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
// The service's thread runs the easy handle and calls the hooks, which must
// not block; they post work to the owner's thread.
struct CurlTransfer {
  CurlTransfer();
  ~CurlTransfer();

  // Set up by the owner before Start.
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string body;
  // Called on the service thread: new body bytes are pending (at most once
  // until the owner takes them), upload progress changed, and the end (the
  // last call for this transfer; also after a cancel).
  std::function<void()> on_data;
  std::function<void(int64 current, int64 total)> on_upload_progress;
  std::function<void(const CurlOutcome&)> on_done;

  // Shared between the service thread and the owner.
  std::mutex mutex;
  CurlResponseInfo response;    // guarded by mutex
  std::string pending;          // body bytes not yet taken; guarded by mutex
  bool data_signalled = false;  // on_data called, bytes not taken yet
  bool paused = false;          // the service paused the transfer
  bool resume = false;          // the owner wants it resumed
  bool cancel = false;          // the owner wants it stopped
  int64 upload_reported = -1;   // service thread only
  char error[CURL_ERROR_SIZE] = {};  // curl's error text; service thread
  // When bytes last arrived (or were sent); service thread only.
  std::chrono::steady_clock::time_point last_activity;
  long idle_ms = 60000;  // set up by the owner

  // Takes the pending bytes and the response seen so far. Resumes a
  // transfer that was paused because too much was pending.
  void TakePending(std::string* data, CurlResponseInfo* response);
};

class CurlService {
 public:
  // The process's service; the thread starts with the first call.
  static CurlService* Get();

  // Adds the transfer to the multi handle.
  void Start(std::shared_ptr<CurlTransfer> transfer);
  // Stops a started transfer; its on_done still follows.
  void Cancel(const std::shared_ptr<CurlTransfer>& transfer);
  // Wakes the thread to look at resumes and cancels.
  void Wake();
  // Service thread, from the body callback: calls the transfer's on_data
  // once curl has done what it can with the bytes at hand. A transfer that
  // ends in the same round gets no separate call (its on_done takes the
  // bytes), which saves a small download one hop to its owner's thread.
  void SignalData(CurlTransfer* transfer);
  // curl's close hook for every connection, on the service thread.
  static int CloseSocket(void* service, curl_socket_t socket);

  CurlService(const CurlService&) = delete;
  CurlService& operator=(const CurlService&) = delete;
  ~CurlService();

 private:
  CurlService();
  void Run();
  void Finish(CURL* easy, CurlOutcome outcome);
  // Calls on_data for the signalled transfers that are still running.
  void DeliverSignals();
  // A kept connection must be silent until it is asked again: bytes on it
  // now are the excess of a response longer than its Content-Length, which
  // the next request would read as its answer. Such a connection is shut
  // down, so that curl drops it and the next request connects anew. Only
  // while no transfer runs, since one may have taken the connection.
  void CheckKeptConnection(curl_socket_t socket);
  void CheckKeptConnections();
  // Ends transfers that have been idle too long; returns how long the
  // thread may sleep before the next check is due.
  long CheckIdle();

  CURLM* multi_ = nullptr;
  std::mutex mutex_;
  bool stop_ = false;                                    // guarded by mutex_
  std::vector<std::shared_ptr<CurlTransfer>> incoming_;  // guarded by mutex_
  // Service thread only.
  std::map<CURL*, std::shared_ptr<CurlTransfer>> active_;
  std::vector<std::shared_ptr<CurlTransfer>> signalled_;
  // Sockets of connections kept after a transfer, still open (curl closes
  // them through CloseSocket); checked again before the next transfer.
  std::set<curl_socket_t> kept_;
  std::thread thread_;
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

#endif  // CEF_SRC_CURL_SERVICE_H_
