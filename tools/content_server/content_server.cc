#include "content_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include <httplib.h>

namespace tessaline_test {

namespace {

constexpr size_t kChunkSize = 64 * 1024;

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

// A body to send: bytes in memory or a regular file read piece by piece, so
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

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return tolower(static_cast<unsigned char>(x)) ==
                  tolower(static_cast<unsigned char>(y));
         });
}

// The accepted socket that carries `req`. httplib keeps its sockets to
// itself, so the descriptor is found by its addresses.
int FindConnectionSocket(const httplib::Request& req) {
  for (int fd = 0; fd < 65536; ++fd) {
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) {
      if (errno == EBADF && fd > 4096)
        break;
      continue;
    }
    len = sizeof(peer);
    if (local.sin_family != AF_INET ||
        ntohs(local.sin_port) != req.local_port ||
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 ||
        ntohs(peer.sin_port) != req.remote_port) {
      continue;
    }
    return fd;
  }
  return -1;
}

// Disconnecting a TCP socket with AF_UNSPEC aborts it with a RST while the
// descriptor stays valid for httplib to close later.
void ResetConnection(const httplib::Request& req) {
  int fd = FindConnectionSocket(req);
  if (fd < 0)
    return;
  linger l{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  sockaddr unspec{};
  unspec.sa_family = AF_UNSPEC;
  connect(fd, &unspec, sizeof(unspec));
}

// Shuts every accepted connection of the server listening on `port`, so that
// workers waiting on an idle keep-alive connection return at once.
void ShutdownConnections(int port) {
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port) {
      continue;
    }
    len = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0)
      shutdown(fd, SHUT_RDWR);
  }
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name))
      return value;
  }
  return std::string();
}

class ContentServer::Impl {
 public:
  explicit Impl(std::string root) : root_(std::move(root)) {}

  std::string root_;
  httplib::Server server_;
  std::thread thread_;
  std::atomic<bool> listening_done_{false};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::map<std::string, std::shared_ptr<const MemoryFile>> files_;
  std::map<std::string, Behaviour> behaviours_;
  // Bumped by Release(path); a stall ends when its path's value changes.
  std::map<std::string, int> releases_;
  std::map<std::string, bool> released_;
  std::map<std::string, std::vector<RecordedRequest>> requests_;
  std::set<std::pair<std::string, int>> connections_;
  int total_requests_ = 0;

  void Handle(const httplib::Request& req, httplib::Response& res);
  bool OpenBody(const std::string& path, Body* body, std::string* type);
  // Waits up to `duration`, until Release(path) or until Stop(). Returns
  // false when the server stops.
  bool Stall(const std::string& path, std::chrono::milliseconds duration);
  void Record(const httplib::Request& req);
};

void ContentServer::Impl::Record(const httplib::Request& req) {
  RecordedRequest record;
  record.method = req.method;
  record.path = req.path;
  size_t q = req.target.find('?');
  if (q != std::string::npos)
    record.query = req.target.substr(q + 1);
  for (const auto& [key, value] : req.headers) {
    // httplib adds these itself; they were not sent.
    if (key == "REMOTE_ADDR" || key == "REMOTE_PORT" || key == "LOCAL_ADDR" ||
        key == "LOCAL_PORT") {
      continue;
    }
    record.headers.emplace(key, value);
  }
  record.body = req.body;
  std::lock_guard<std::mutex> lock(mutex_);
  requests_[req.path].push_back(std::move(record));
  connections_.emplace(req.remote_addr, req.remote_port);
  ++total_requests_;
  changed_.notify_all();
}

bool ContentServer::Impl::Stall(const std::string& path,
                                std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (released_[path])
    return !stopping_;
  int release = releases_[path];
  auto done = [&] { return stopping_ || releases_[path] != release; };
  if (duration == kForever) {
    changed_.wait(lock, done);
  } else {
    changed_.wait_for(lock, duration, done);
  }
  return !stopping_;
}

bool ContentServer::Impl::OpenBody(const std::string& path,
                                   Body* body,
                                   std::string* type) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    if (it != files_.end()) {
      body->memory =
          std::shared_ptr<const std::string>(it->second, &it->second->body);
      body->size = it->second->body.size();
      *type = it->second->content_type;
      return true;
    }
  }
  if (root_.empty() || path.empty() || path[0] != '/')
    return false;
  // Serve only plain paths below the root.
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..")
      return false;
    start = end + 1;
  }
  int fd = open((root_ + path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  body->fd = fd;
  body->size = static_cast<size_t>(st.st_size);
  *type = "application/octet-stream";
  return true;
}

void ContentServer::Impl::Handle(const httplib::Request& req,
                                 httplib::Response& res) {
  Record(req);
  Behaviour behaviour;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = behaviours_.find(req.path);
    if (it != behaviours_.end())
      behaviour = it->second;
  }
  for (const auto& [name, value] : behaviour.headers)
    res.set_header(name.c_str(), value);

  if (behaviour.stall_before_headers.count() > 0 &&
      !Stall(req.path, behaviour.stall_before_headers)) {
    // Stopping: the answer never comes.
    ResetConnection(req);
    res.status = 503;
    return;
  }

  if (!behaviour.location.empty()) {
    res.set_redirect(behaviour.location,
                     behaviour.status ? behaviour.status : 302);
    return;
  }

  auto body = std::make_shared<Body>();
  std::string type = "application/octet-stream";
  if (behaviour.status != 0) {
    body->memory = std::make_shared<const std::string>(behaviour.status_body);
    body->size = behaviour.status_body.size();
    type = "text/plain";
    res.status = behaviour.status;
  } else if (behaviour.has_override) {
    body->memory = std::make_shared<const std::string>(behaviour.override_body);
    body->size = behaviour.override_body.size();
    res.status = 200;
  } else if (!OpenBody(req.path, body.get(), &type)) {
    static const std::string kNotFound = "Not Found";
    body->memory = std::shared_ptr<const std::string>(
        std::shared_ptr<const std::string>(), &kNotFound);
    body->size = kNotFound.size();
    type = "text/plain";
    res.status = 404;
  } else {
    res.status = 200;
  }
  // Sends the body from byte `from`, applying the faults. Returns false to
  // make httplib close the connection.
  std::string path = req.path;
  auto provider = [this, body, behaviour, path, &req](
                      size_t from, httplib::DataSink& sink) -> bool {
    std::vector<char> buffer(kChunkSize);
    size_t offset = from;
    bool stalled = false;
    while (offset < body->size) {
      if (behaviour.stall_in_body && !stalled &&
          offset >= behaviour.stall_after_bytes) {
        stalled = true;
        if (!Stall(path, behaviour.stall_in_body_duration))
          return false;
        continue;
      }
      size_t limit = body->size;
      if (behaviour.stall_in_body && !stalled)
        limit = std::min(limit, behaviour.stall_after_bytes);
      if (behaviour.reset)
        limit = std::min(limit, behaviour.reset_after_bytes);
      if (behaviour.short_body)
        limit = std::min(limit, behaviour.short_bytes);
      if (offset < limit) {
        size_t n = body->ReadAt(offset, buffer.data(),
                                std::min(kChunkSize, limit - offset));
        if (n == 0 || !sink.write(buffer.data(), n))
          return false;
        offset += n;
        continue;
      }
      if (behaviour.reset)
        ResetConnection(req);
      return false;  // reset or short body
    }
    if (behaviour.stall_in_body && !stalled &&
        !Stall(path, behaviour.stall_in_body_duration)) {
      return false;
    }
    if ((behaviour.reset && behaviour.reset_after_bytes >= body->size)) {
      ResetConnection(req);
      return false;
    }
    if (!behaviour.long_extra.empty() &&
        !sink.write(behaviour.long_extra.data(), behaviour.long_extra.size())) {
      return false;
    }
    if (behaviour.chunked)
      sink.done();
    return true;
  };

  if (behaviour.chunked) {
    res.set_chunked_content_provider(
        type, [provider](size_t offset, httplib::DataSink& sink) {
          return provider(offset, sink);
        });
  } else if (body->size == 0 && behaviour.long_extra.empty() &&
             !behaviour.reset && !behaviour.stall_in_body) {
    res.set_content(std::string(), type.c_str());
  } else {
    res.set_content_provider(
        body->size, type,
        [provider](size_t offset, size_t, httplib::DataSink& sink) {
          // One call sends everything from `offset`; httplib asks again only
          // when the answer stops short, which ends the connection anyway.
          return provider(offset, sink);
        });
  }
}

ContentServer::ContentServer(std::string root)
    : impl_(std::make_unique<Impl>(std::move(root))) {}

ContentServer::~ContentServer() {
  Stop();
}

bool ContentServer::Start(int port) {
  if (impl_->thread_.joinable())
    return false;
  httplib::Server& server = impl_->server_;
  server.set_tcp_nodelay(true);
  // httplib's default also sets SO_REUSEPORT, which would let a second server
  // share a port that is taken.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // Benchmarks fetch thousands of files over one connection.
  server.set_keep_alive_max_count(1000000);
  server.set_keep_alive_timeout(5);
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->Handle(req, res);
  };
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);

  if (port == 0) {
    port_ = server.bind_to_any_port("127.0.0.1");
  } else {
    port_ = server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) {
    port_ = 0;
    return false;
  }
  impl_->thread_ = std::thread([this] {
    impl_->server_.listen_after_bind();
    impl_->listening_done_ = true;
  });
  // stop() only works once the server runs.
  while (!server.is_running() && !impl_->listening_done_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server.is_running();
}

void ContentServer::Stop() {
  if (!impl_->thread_.joinable())
    return;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->stopping_ = true;
    impl_->changed_.notify_all();
  }
  impl_->server_.stop();
  // Workers wait on idle keep-alive connections; shut them until the pool
  // has ended (connections accepted just before the stop included).
  while (!impl_->listening_done_) {
    ShutdownConnections(port_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  impl_->thread_.join();
}

std::string ContentServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string ContentServer::Url(const std::string& path) const {
  return BaseUrl() + path;
}

void ContentServer::AddFile(const std::string& path,
                            std::string body,
                            std::string content_type) {
  auto file = std::make_shared<MemoryFile>();
  file->body = std::move(body);
  file->content_type = std::move(content_type);
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->files_[path] = std::move(file);
}

void ContentServer::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->files_.erase(path);
}

#define UPDATE_BEHAVIOUR(path, statements)           \
  do {                                               \
    std::lock_guard<std::mutex> lock(impl_->mutex_); \
    Behaviour& b = impl_->behaviours_[path];         \
    statements;                                      \
  } while (0)

void ContentServer::SetStatus(const std::string& path,
                              int status,
                              std::string body) {
  UPDATE_BEHAVIOUR(path, b.status = status; b.status_body = std::move(body));
}

void ContentServer::SetRedirect(const std::string& path,
                                std::string location,
                                int status) {
  UPDATE_BEHAVIOUR(path, b.status = status; b.location = std::move(location));
}

void ContentServer::SetStallBeforeHeaders(const std::string& path,
                                          std::chrono::milliseconds duration) {
  UPDATE_BEHAVIOUR(path, b.stall_before_headers = duration;
                   impl_->released_[path] = false);
}

void ContentServer::SetStallInBody(const std::string& path,
                                   size_t after_bytes,
                                   std::chrono::milliseconds duration) {
  UPDATE_BEHAVIOUR(
      path, b.stall_in_body = true; b.stall_after_bytes = after_bytes;
      b.stall_in_body_duration = duration; impl_->released_[path] = false);
}

void ContentServer::SetResetAfter(const std::string& path, size_t after_bytes) {
  UPDATE_BEHAVIOUR(path, b.reset = true; b.reset_after_bytes = after_bytes);
}

void ContentServer::SetShortBody(const std::string& path, size_t bytes) {
  UPDATE_BEHAVIOUR(path, b.short_body = true; b.short_bytes = bytes);
}

void ContentServer::SetLongBody(const std::string& path, std::string extra) {
  UPDATE_BEHAVIOUR(path, b.long_extra = std::move(extra));
}

void ContentServer::SetBodyOverride(const std::string& path, std::string body) {
  UPDATE_BEHAVIOUR(path, b.has_override = true;
                   b.override_body = std::move(body));
}

void ContentServer::SetChunked(const std::string& path, bool chunked) {
  UPDATE_BEHAVIOUR(path, b.chunked = chunked);
}

void ContentServer::AddResponseHeader(const std::string& path,
                                      std::string name,
                                      std::string value) {
  UPDATE_BEHAVIOUR(path,
                   b.headers.emplace_back(std::move(name), std::move(value)));
}

#undef UPDATE_BEHAVIOUR

void ContentServer::ClearBehaviour(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->behaviours_.erase(path);
}

void ContentServer::Release(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  ++impl_->releases_[path];
  impl_->released_[path] = true;
  impl_->changed_.notify_all();
}

void ContentServer::ReleaseAll() {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  for (auto& [path, behaviour] : impl_->behaviours_) {
    ++impl_->releases_[path];
    impl_->released_[path] = true;
  }
  impl_->changed_.notify_all();
}

int ContentServer::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  auto it = impl_->requests_.find(path);
  return it == impl_->requests_.end() ? 0 : static_cast<int>(it->second.size());
}

int ContentServer::TotalRequestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return impl_->total_requests_;
}

std::vector<RecordedRequest> ContentServer::Requests(
    const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  auto it = impl_->requests_.find(path);
  return it == impl_->requests_.end() ? std::vector<RecordedRequest>()
                                      : it->second;
}

bool ContentServer::WaitForRequests(const std::string& path,
                                    int count,
                                    std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(impl_->mutex_);
  return impl_->changed_.wait_for(lock, timeout, [&] {
    auto it = impl_->requests_.find(path);
    return it != impl_->requests_.end() &&
           static_cast<int>(it->second.size()) >= count;
  });
}

int ContentServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return static_cast<int>(impl_->connections_.size());
}

void ContentServer::ResetObservations() {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->requests_.clear();
  impl_->connections_.clear();
  impl_->total_requests_ = 0;
}

}  // namespace tessaline_test
