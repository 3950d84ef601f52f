/*
 * Answers HTTP requests through httplib and, per path, spoils the answers as the test asked.
 * Handle records the request, copies the path's behaviour, may stall or redirect, picks a body,
 * and leaves httplib a provider that sends it and applies the faults inside the body. The maps and
 * counters are guarded by mutex_, and changed_ wakes whoever waits for a request, a release, the
 * end of a stall or the sent extra bytes. Resets and shutdowns reach the sockets through
 * /proc/self/fd.
 */
#include "content_server_impl.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace tessaline_test {

namespace {

using content_server_internal::Behaviour;
using content_server_internal::Body;

constexpr size_t kChunkSize = 64 * 1024;

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because this form of std::equal reads as many characters of `b`
  // as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return tolower(static_cast<unsigned char>(x)) ==
                  tolower(static_cast<unsigned char>(y));
         });
}

// Calls `visit` with each connected IPv4 socket of this process whose local
// port is `port`: the server side of the server's connections. httplib keeps
// its sockets to itself, so they are found by their addresses.
template <typename Visit>
void ForEachConnection(int port, Visit visit) {
  DIR* dir = opendir("/proc/self/fd");
  if (!dir)
    return;
  while (dirent* entry = readdir(dir)) {
    int fd = atoi(entry->d_name);
    // "." and ".." would turn into descriptor 0 in atoi, hence the test for a digit; the
    // descriptor that reads the folder is itself listed too.
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == dirfd(dir))
      continue;
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof(local);
    // Descriptors that are not sockets fail here, so files and pipes drop out.
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port) {
      continue;
    }
    len = sizeof(peer);
    // A listening socket has the same local port but no peer, so it is not visited.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0)
      visit(fd, ntohs(peer.sin_port));
  }
  closedir(dir);
}

// Aborts the connection that carries `req` with a RST. Disconnecting a TCP
// socket (connect with AF_UNSPEC) resets it while the descriptor stays valid
// for httplib to close later.
void ResetConnection(const httplib::Request& req) {
  ForEachConnection(req.local_port, [&](int fd, int peer_port) {
    // All connections of the server share the local port; the client's port tells them apart.
    if (peer_port != req.remote_port)
      return;
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    static_cast<void>(connect(fd, &unspec, sizeof(unspec)));
  });
}

}  // namespace

// Shuts the sockets down without closing them: httplib still owns the descriptors, and its threads
// blocked on them return.
void content_server_internal::ShutdownConnections(int port) {
  ForEachConnection(port, [](int fd, int) { shutdown(fd, SHUT_RDWR); });
}

// Scans all entries because the map compares names by case: find("content-type") would miss
// "Content-Type".
std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name))
      return value;
  }
  return std::string();
}

void ContentServer::Impl::Record(const httplib::Request& req) {
  RecordedRequest record;
  record.method = req.method;
  record.path = req.path;
  // Cut from the raw target, so escapes stay as sent: "/a?x=%20" gives "x=%20", and "/a?" gives an
  // empty query.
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
  // Requests on one kept-alive connection give the same address and port.
  connections_.emplace(req.remote_addr, req.remote_port);
  ++total_requests_;
  changed_.notify_all();
}

// Returns false only when the server is stopping; a time-out or a release returns true, and the
// answer goes on.
bool ContentServer::Impl::Stall(const std::string& path,
                                std::chrono::milliseconds duration) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (released_[path])
    return !stopping_;
  // The counter's value at the start is kept, so only a release that comes during this stall ends
  // it.
  int release = releases_[path];
  auto done = [&] { return stopping_ || releases_[path] != release; };
  // Waits without a deadline, since adding the largest duration to the current time would
  // overflow.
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
      // Points at the text but shares ownership of the whole entry, so an answer under way keeps
      // its bytes when the entry leaves the map.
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
  // "/a/../b" is split into "a", ".." and "b" and refused at the second. With `<=`, a trailing
  // slash yields one last empty segment.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..")
      return false;
    start = end + 1;
  }
  // O_NONBLOCK keeps the open from hanging on a FIFO; the type is then checked on the opened
  // descriptor, not on the name.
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
    // Copied so that the lock is not held while stalling or sending; a setter called later affects
    // only later requests.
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
  // A set status wins over an override, and an override over the stored content.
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
  // Runs after Handle has returned, so it shares ownership of the body and holds copies of the
  // behaviour and path.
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
      // The nearest fault bounds each write. With 100 bytes, a stall after 40 and a short body of
      // 70, it sends 0 to 40, stalls, sends 40 to 70 and ends the connection.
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
        // Nothing read, as when the file has shrunk since it was opened, ends the answer instead
        // of looping forever.
        if (n == 0 || !sink.write(buffer.data(), n))
          return false;
        offset += n;
        continue;
      }
      if (behaviour.reset)
        ResetConnection(req);
      return false;  // reset or short body
    }
    // A stall point at or past the end is never met in the loop: a 10-byte body with a stall after
    // 10 waits here.
    if (behaviour.stall_in_body && !stalled &&
        !Stall(path, behaviour.stall_in_body_duration)) {
      return false;
    }
    // Likewise a reset at or past the end comes after the whole body.
    if ((behaviour.reset && behaviour.reset_after_bytes >= body->size)) {
      ResetConnection(req);
      return false;
    }
    if (!behaviour.long_extra.empty() &&
        !sink.write(behaviour.long_extra.data(), behaviour.long_extra.size())) {
      return false;
    }
    // Counted only after the write succeeded, for those waiting on the number of extras sent.
    if (!behaviour.long_extra.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++extras_sent_;
      changed_.notify_all();
    }
    // Writes the final chunk; the early returns above leave it out.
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
    // Announces the full size whatever the faults, which is what makes a short or long body
    // disagree with its Content-Length.
    res.set_content_provider(
        body->size, type,
        [provider](size_t offset, size_t, httplib::DataSink& sink) {
          // One call sends everything from `offset`; httplib asks again only
          // when the answer stops short, which ends the connection anyway.
          return provider(offset, sink);
        });
  }
}

}  // namespace tessaline_test
