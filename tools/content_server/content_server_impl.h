// The private side of ContentServer: how a path answers, and the handler
// that answers it on httplib's worker threads.

#ifndef TOOLS_CONTENT_SERVER_CONTENT_SERVER_IMPL_H_
#define TOOLS_CONTENT_SERVER_CONTENT_SERVER_IMPL_H_

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "content_server.h"

namespace tessaline_test {
namespace content_server_internal {

// How a path answers; see the setters in the header.
struct Behaviour {
  int status = 0;  // 0: the content with 200
  std::string status_body;
  std::string location;
  std::chrono::milliseconds stall_before_headers{0};
  bool stall_in_body = false;
  size_t stall_after_bytes = 0;
  std::chrono::milliseconds stall_in_body_duration{0};
  bool reset = false;
  size_t reset_after_bytes = 0;
  bool short_body = false;
  size_t short_bytes = 0;
  std::string long_extra;
  bool has_override = false;
  std::string override_body;
  bool chunked = false;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct MemoryFile {
  std::string body;
  std::string content_type;
};

// that large files are never held whole.
struct Body {
  std::shared_ptr<const std::string> memory;
  int fd = -1;
  size_t size = 0;

  Body() = default;
  Body(const Body&) = delete;
  Body& operator=(const Body&) = delete;
  ~Body() {
    if (fd >= 0)
      close(fd);
  }

  // Reads up to `n` bytes at `offset`; returns the count, 0 on error.
  size_t ReadAt(size_t offset, char* out, size_t n) const {
    n = std::min(n, size - offset);
    if (memory) {
      memcpy(out, memory->data() + offset, n);
      return n;
    }
    ssize_t got = pread(fd, out, n, static_cast<off_t>(offset));
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
};

// Shuts every connection of the server on `port`, so that workers waiting on
// an idle keep-alive connection return at once.
void ShutdownConnections(int port);

}  // namespace content_server_internal

class ContentServer::Impl {
 public:
  explicit Impl(std::string root) : root_(std::move(root)) {}

  std::string root_;
  std::unique_ptr<httplib::Server> server_;  // made by Start
  std::string tls_cert_, tls_key_;
  std::thread thread_;
  std::atomic<bool> listening_done_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string,
           std::shared_ptr<const content_server_internal::MemoryFile>>
      files_;
  std::map<std::string, content_server_internal::Behaviour> behaviours_;
  // Bumped by Release(path); a stall ends when its path's value changes.
  std::map<std::string, int> releases_;
  std::map<std::string, bool> released_;
  std::map<std::string, std::vector<RecordedRequest>> requests_;
  std::set<std::pair<std::string, int>> connections_;
  int total_requests_ = 0;
  int extras_sent_ = 0;  // bytes past the length written (SetLongBody)

  void Handle(const httplib::Request& req, httplib::Response& res);
  bool OpenBody(const std::string& path,
                content_server_internal::Body* body,
                std::string* type);
  // Waits up to `duration`, until Release(path) or until Stop(). Returns
  // false when the server stops.
  bool Stall(const std::string& path, std::chrono::milliseconds duration);
  void Record(const httplib::Request& req);
};

}  // namespace tessaline_test

#endif  // TOOLS_CONTENT_SERVER_CONTENT_SERVER_IMPL_H_
