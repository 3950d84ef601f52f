#include "foundation/URLConnection.h"

#include <httplib.h>

#include <stdlib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

namespace {

namespace fs = boost::filesystem;

// Collects a connection's messages and lets the test wait for the last one.
class RecordingDelegate : public foundation::URLConnectionDelegate {
 public:
  void didReceiveResponse(int statusCode, long long length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_ += "response " + std::to_string(statusCode) + " " +
               std::to_string(length) + ";";
  }
  void didReceiveData(const char* data, size_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    body_.append(data, length);
  }
  void didFinishLoading() override { end("finished;"); }
  void didFail(int code, const std::string& description) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      description_ = description;
    }
    end("failed " + std::to_string(code) + ";");
  }

  // The messages in order (the body counted apart), once one has ended the
  // transfer.
  std::string waitForEnd() {
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; });
    return events_;
  }
  std::string body() {
    std::lock_guard<std::mutex> lock(mutex_);
    return body_;
  }
  std::string description() {
    std::lock_guard<std::mutex> lock(mutex_);
    return description_;
  }

 private:
  void end(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_ += event;
    done_ = true;
    ended_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable ended_;
  std::string events_;
  std::string body_;
  std::string description_;
  bool done_ = false;
};

// An httplib server on 127.0.0.1 with a free port, served from a thread.
template <typename ServerType>
class ScopedServer {
 public:
  template <typename... Args>
  explicit ScopedServer(Args&&... args) : server_(args...) {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    // Bound and listening from here on: connections wait in the backlog.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ScopedServer() {
    server_.stop();
    thread_.join();
  }
  int port() const { return port_; }

 private:
  ServerType server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(URLConnectionTest, MessagesArriveInOrder) {
  ScopedServer<httplib::Server> server;
  RecordingDelegate delegate;
  foundation::URLConnection connection(
      foundation::URLRequest(
          "http://127.0.0.1:" + std::to_string(server.port()) + "/hello"),
      &delegate);
  connection.start();
  EXPECT_EQ("response 200 5;finished;", delegate.waitForEnd());
  EXPECT_EQ("hello", delegate.body());
}

TEST(URLConnectionTest, CertificatesAreVerified) {
  // A self-signed certificate that no trust store knows.
  const fs::path dir =
      fs::temp_directory_path() / fs::unique_path("tls-%%%%%%%%");
  fs::create_directories(dir);
  const std::string key = (dir / "key.pem").string();
  const std::string cert = (dir / "cert.pem").string();
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  if (system(command.c_str()) != 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "openssl cannot make a certificate here";
  }
  {
    ScopedServer<httplib::SSLServer> server(cert.c_str(), key.c_str());
    RecordingDelegate delegate;
    foundation::URLConnection connection(
        foundation::URLRequest(
            "https://127.0.0.1:" + std::to_string(server.port()) + "/hello"),
        &delegate);
    connection.start();
    EXPECT_EQ("failed " +
                  std::to_string(foundation::kURLErrorSecureConnectionFailed) +
                  ";",
              delegate.waitForEnd());
    EXPECT_NE(std::string::npos, delegate.description().find("certificate"))
        << delegate.description();
    EXPECT_EQ("", delegate.body());
  }
  fs::remove_all(dir);
}

TEST(URLConnectionTest, CancelBeforeStartSendsNothing) {
  RecordingDelegate delegate;
  {
    foundation::URLConnection connection(
        foundation::URLRequest("http://127.0.0.1:1/none"), &delegate);
    connection.cancel();
    connection.start();
  }  // The destructor waits for the thread.
  EXPECT_EQ("", delegate.body());
}

}  // namespace
