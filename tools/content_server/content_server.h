// A loopback HTTP/1.1 content server for tests, the demo and the benchmarks.
//
// It serves the files of a folder and bodies added in memory, and can be told
// per path to misbehave: answer with a given status, redirect, stall before
// the headers or inside the body, reset the connection part-way, send fewer
// or more bytes than its Content-Length, or send other bytes than the file.
// It counts and records every request it receives.
//
// All methods may be called from any thread while the server runs. Stop()
// never hangs: stalled answers end at once and open connections are shut.

#ifndef TOOLS_CONTENT_SERVER_CONTENT_SERVER_H_
#define TOOLS_CONTENT_SERVER_CONTENT_SERVER_H_

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tessaline_test {

// One request as the server received it.
struct RecordedRequest {
  std::string method;
  std::string path;   // without the query
  std::string query;  // without the "?"; empty when there is none
  // Header names as the client sent them.
  std::multimap<std::string, std::string> headers;
  std::string body;

  // The first value of a header, its name compared without regard to case;
  // empty when absent.
  std::string Header(const std::string& name) const;
};

// Writes a fresh self-signed certificate for 127.0.0.1 and its key (PEM)
// into `folder` with the openssl command, for ContentServer::UseTls. No
// client trusts it unless told to. False when openssl fails.
bool WriteSelfSignedCertificate(const std::string& folder,
                                std::string* cert_path,
                                std::string* key_path);

class ContentServer {
 public:
  // Stall durations: kForever lasts until Release() or Stop().
  static constexpr std::chrono::milliseconds kForever =
      std::chrono::milliseconds::max();

  // `root` is the folder whose files are served; empty serves only the
  // in-memory bodies. Paths that leave the folder or name anything but a
  // regular file are 404.
  explicit ContentServer(std::string root = std::string());
  ~ContentServer();  // Stops the server.

  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Before Start: serve HTTPS with the PEM certificate and key in these
  // files. False once started.
  bool UseTls(const std::string& cert_path, const std::string& key_path);
  // Listens on 127.0.0.1:`port` (0 chooses a free port) and serves on
  // threads of its own. Returns false when the port cannot be bound (or the
  // TLS files cannot be loaded).
  bool Start(int port = 0);
  // Ends stalls, shuts open connections and waits for the serving threads.
  // Safe to call more than once.
  void Stop();

  int port() const { return port_; }
  // "http://127.0.0.1:PORT" (https with TLS), no trailing slash.
  std::string BaseUrl() const;
  // BaseUrl() + `path` (which starts with "/").
  std::string Url(const std::string& path) const;

  // Content. An in-memory body takes precedence over a file of the folder.
  void AddFile(const std::string& path,
               std::string body,
               std::string content_type = "application/octet-stream");
  void RemoveFile(const std::string& path);

  // Behaviour per path. Each setter changes one aspect of the path's answer
  // and keeps the others, so faults combine (a stall, then a short body).
  // ClearBehaviour() returns the path to a plain answer.

  // Answers `status` with `body` instead of the content.
  void SetStatus(const std::string& path, int status, std::string body);
  // Answers `status` (a 3xx) with Location `location`, used as given.
  void SetRedirect(const std::string& path,
                   std::string location,
                   int status = 302);
  // Waits `duration` before sending anything.
  void SetStallBeforeHeaders(const std::string& path,
                             std::chrono::milliseconds duration);
  // Sends the headers and `after_bytes` of the body, then waits `duration`
  // before the rest.
  void SetStallInBody(const std::string& path,
                      size_t after_bytes,
                      std::chrono::milliseconds duration);
  // Sends `after_bytes` of the body, then resets the connection (RST).
  void SetResetAfter(const std::string& path, size_t after_bytes);
  // Announces the full length but sends only `bytes` of the body, then
  // closes the connection in order (FIN).
  void SetShortBody(const std::string& path, size_t bytes);
  // Announces the full length but sends `extra` after the body.
  void SetLongBody(const std::string& path, std::string extra);
  // Sends `body` instead of the content, with a Content-Length to match.
  void SetBodyOverride(const std::string& path, std::string body);
  // Sends the body with chunked transfer encoding and no Content-Length.
  // A short body or reset then leaves out the final chunk.
  void SetChunked(const std::string& path, bool chunked = true);
  // Adds a response header.
  void AddResponseHeader(const std::string& path,
                         std::string name,
                         std::string value);
  void ClearBehaviour(const std::string& path);

  // Ends the stalls that are under way for `path` and lets later requests
  // to it through without stalling; ReleaseAll() does so for every path.
  void Release(const std::string& path);
  void ReleaseAll();

  // Observations, per path without the query.
  int RequestCount(const std::string& path) const;
  int TotalRequestCount() const;
  std::vector<RecordedRequest> Requests(const std::string& path) const;
  // Waits until `path` has seen `count` requests; false on time-out.
  bool WaitForRequests(const std::string& path,
                       int count,
                       std::chrono::milliseconds timeout);
  // Waits until the bytes that SetLongBody adds have been written `count`
  // times in all; false on time-out.
  bool WaitForExtrasSent(int count, std::chrono::milliseconds timeout);
  // TCP connections accepted so far (keep-alive shows as fewer connections
  // than requests).
  int ConnectionCount() const;
  void ResetObservations();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace tessaline_test

#endif  // TOOLS_CONTENT_SERVER_CONTENT_SERVER_H_
