/*
 * Runs an httplib server on a background thread and passes its GET, POST, PUT and DELETE requests
 * to Impl::Handle. The setters write per-path tables in Impl that the handler reads for each
 * request, and the observers read what the handler recorded; one mutex guards both. The condition
 * variable changed_ wakes stalled answers as well as tests that wait for requests. UseTls has to
 * come before Start, and Stop ends the stalls before it waits for the thread.
 */
#include "content_server.h"

#include <sys/socket.h>

#include <cstdlib>

#include "content_server_impl.h"

namespace tessaline_test {

using content_server_internal::Behaviour;
using content_server_internal::MemoryFile;
using content_server_internal::ShutdownConnections;

ContentServer::ContentServer(std::string root)
    : impl_(std::make_unique<Impl>(std::move(root))) {}

// The thread must be joined before Impl goes: destroying a joinable std::thread terminates the
// process.
ContentServer::~ContentServer() {
  Stop();
}

bool ContentServer::Start(int port) {
  if (impl_->thread_.joinable())
    return false;
  if (impl_->tls_cert_.empty()) {
    impl_->server_ = std::make_unique<httplib::Server>();
  } else {
    impl_->server_ = std::make_unique<httplib::SSLServer>(
        impl_->tls_cert_.c_str(), impl_->tls_key_.c_str());
  }
  httplib::Server& server = *impl_->server_;
  // An SSLServer is invalid when its certificate or key could not be loaded.
  if (!server.is_valid())
    return false;
  server.set_tcp_nodelay(true);
  // httplib's default also sets SO_REUSEPORT, which would let a second server
  // share a port that is taken.
  server.set_socket_options([](int sock) {
    // Lets a port be bound again while old connections on it are still in TIME_WAIT.
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  // Benchmarks fetch thousands of files over one connection.
  server.set_keep_alive_max_count(1000000);
  server.set_keep_alive_timeout(5);
  // A connection occupies a worker while it is kept alive or stalled, so with 32 held open the
  // next one waits in the queue.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->Handle(req, res);
  };
  // The pattern matches any path, so requests for unknown content reach Handle too and are
  // recorded before their 404.
  server.Get(".*", handler);
  server.Post(".*", handler);
  server.Put(".*", handler);
  server.Delete(".*", handler);

  if (port == 0) {
    port_ = server.bind_to_any_port("127.0.0.1");
  } else {
    // bind_to_port returns a bool and bind_to_any_port a port or -1; this brings both to the
    // second form for the check below.
    port_ = server.bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) {
    port_ = 0;
    return false;
  }
  // Binding was done on the caller's thread, so the port is known and a bind failure returned
  // before this thread exists. listen_after_bind blocks until the server stops.
  impl_->thread_ = std::thread([this] {
    impl_->server_->listen_after_bind();
    impl_->listening_done_ = true;
  });
  // stop() only works once the server runs.
  while (!server.is_running() && !impl_->listening_done_)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server.is_running();
}

void ContentServer::Stop() {
  // Makes a repeated call, or one after a failed bind, do nothing.
  if (!impl_->thread_.joinable())
    return;
  {
    // Setting the flag under the mutex keeps a stall from missing the wake-up between testing its
    // condition and going to sleep.
    std::lock_guard<std::mutex> lock(impl_->mutex_);
    impl_->stopping_ = true;
    impl_->changed_.notify_all();
  }
  impl_->server_->stop();
  // Workers wait on idle keep-alive connections; shut them until the pool
  // has ended (connections accepted just before the stop included).
  while (!impl_->listening_done_) {
    ShutdownConnections(port_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  impl_->thread_.join();
}

bool WriteSelfSignedCertificate(const std::string& folder,
                                std::string* cert_path,
                                std::string* key_path) {
  *cert_path = folder + "/server-cert.pem";
  *key_path = folder + "/server-key.pem";
  // -nodes leaves the key without a passphrase, so the server can load it unattended. The address
  // is also a subjectAltName because clients match that rather than the CN.
  std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 "
      "-nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
      "-keyout '" +
      *key_path + "' -out '" + *cert_path + "' > /dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// Only remembers the paths; Start loads the files. An empty certificate path means plain HTTP.
bool ContentServer::UseTls(const std::string& cert_path,
                           const std::string& key_path) {
  if (impl_->thread_.joinable())
    return false;
  impl_->tls_cert_ = cert_path;
  impl_->tls_key_ = key_path;
  return true;
}

std::string ContentServer::BaseUrl() const {
  return std::string(impl_->tls_cert_.empty() ? "http" : "https") +
         "://127.0.0.1:" + std::to_string(port_);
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
  // Replaces the pointer, not the object: an answer already under way shares ownership of the old
  // body and finishes with it.
  impl_->files_[path] = std::move(file);
}

// A file of the root folder with the same path becomes visible again, since OpenBody looks there
// next.
void ContentServer::RemoveFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->files_.erase(path);
}

// Runs the statements under the lock on the path's entry `b`, creating a default one at first use.
// A comma in them outside parentheses would split the macro argument, hence the semicolons.
#define UPDATE_BEHAVIOUR(path, statements)           \
  do {                                               \
    std::lock_guard<std::mutex> lock(impl_->mutex_); \
    Behaviour& b = impl_->behaviours_[path];         \
    statements;                                      \
  } while (0)

// Status 0 counts as unset in Handle and gives the normal content. A location set earlier still
// wins over this answer.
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
  // Clearing the released flag arms the stall again after an earlier Release. The flag is shared
  // with the stall inside the body.
  UPDATE_BEHAVIOUR(path, b.stall_before_headers = duration;
                   impl_->released_[path] = false);
}

// If `after_bytes` is at or beyond the end of the body, the wait comes after its last byte.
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

// A value at or above the body's size cuts nothing off.
void ContentServer::SetShortBody(const std::string& path, size_t bytes) {
  UPDATE_BEHAVIOUR(path, b.short_body = true; b.short_bytes = bytes);
}

void ContentServer::SetLongBody(const std::string& path, std::string extra) {
  UPDATE_BEHAVIOUR(path, b.long_extra = std::move(extra));
}

void ContentServer::SetBodyOverride(const std::string& path, std::string body) {
  // The separate flag allows an empty override body. A status set for the path takes precedence.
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

// Answers under way keep the copy of the behaviour they took at their start.
void ContentServer::ClearBehaviour(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->behaviours_.erase(path);
}

void ContentServer::Release(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  // The counter ends stalls under way, which compare it with the value they began with; the flag
  // lets later requests pass. A setter that clears the flag right afterwards therefore cannot put
  // a released stall back to sleep.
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

// Counts over all paths since the last ResetObservations. Returns at once if the count has been
// reached.
bool ContentServer::WaitForExtrasSent(int count,
                                      std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(impl_->mutex_);
  return impl_->changed_.wait_for(lock, timeout,
                                  [&] { return impl_->extras_sent_ >= count; });
}

int ContentServer::TotalRequestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return impl_->total_requests_;
}

// Returns a copy, which requests arriving later do not change.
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

// Entries come from Record, so a connection shows up once it has carried a request.
int ContentServer::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  return static_cast<int>(impl_->connections_.size());
}

// Content, behaviours and release state stay. A connection still open is entered again with its
// next request.
void ContentServer::ResetObservations() {
  std::lock_guard<std::mutex> lock(impl_->mutex_);
  impl_->requests_.clear();
  impl_->connections_.clear();
  impl_->total_requests_ = 0;
  impl_->extras_sent_ = 0;
}

}  // namespace tessaline_test
