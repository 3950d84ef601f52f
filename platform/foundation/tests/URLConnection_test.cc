/*
 * Runs URLConnection against httplib servers that listen on free local ports and are served from
 * their own threads. RecordingDelegate turns the callbacks into one text such as "response 200
 * 5;finished;", so a single comparison checks their order, number and values. The delegate is
 * declared before its connection and therefore destroyed after it, which keeps it alive for late
 * callbacks. Servers are stopped and their threads joined before the objects their handlers refer
 * to go away.
 */
#include "foundation/URLConnection.h"

#include <httplib.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <boost/filesystem.hpp>

#include "test_support/network.h"
#include "test_support/scoped_temp_dir.h"

namespace {

namespace fs = boost::filesystem;

// Collects a connection's messages and lets the test wait for the last one.
class RecordingDelegate : public foundation::URLConnectionDelegate {
 public:
  // Adds the status and the announced body length to the text; the five bytes of "hello" give
  // "response 200 5;".
  void didReceiveResponse(int statusCode, long long length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events_ += "response " + std::to_string(statusCode) + " " +
               std::to_string(length) + ";";
  }
  // A body may come in several pieces whose sizes a test cannot predict, so they are joined here
  // and leave no trace in events_.
  void didReceiveData(const char* data, size_t length) override {
    std::lock_guard<std::mutex> lock(mutex_);
    body_.append(data, length);
  }
  void didFinishLoading() override { end("finished;"); }
  void didFail(int code, const std::string& description) override {
    {
      // The description is stored before end() wakes the waiting test, which may read it at once.
      // The inner block releases the mutex first, because end() locks it again and a std::mutex
      // cannot be locked twice by one thread.
      std::lock_guard<std::mutex> lock(mutex_);
      description_ = description;
    }
    end("failed " + std::to_string(code) + ";");
  }

  // The messages in order (the body counted apart), once one has ended the
  // transfer.
  std::string waitForEnd() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate also covers a transfer that ended before the wait began. After 20 seconds the
    // events so far are returned, so a stuck transfer shows up as a failed comparison instead of
    // hanging the test.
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
  // The arguments go to the server's constructor: none for a plain server, the certificate and key
  // paths for a TLS one.
  template <typename... Args>
  explicit ScopedServer(Args&&... args) : server_(args...) {
    server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello", "text/plain");
    });
    // Bound and listening from here on: connections wait in the backlog.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // port_ is set before this thread starts and does not change afterwards, so port() needs no
    // lock.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~ScopedServer() {
    // stop() makes listen_after_bind return, which lets join() finish. The thread must be joined
    // here, since destroying a std::thread that is still joinable ends the program.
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
  tessaline_test::ScopedTempDir temp("tls");
  const fs::path& dir = temp.path();
  const std::string key = (dir / "key.pem").string();
  const std::string cert = (dir / "cert.pem").string();
  const std::string command =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >/dev/null 2>&1";
  // A missing openssl, or one that does not know these options, skips the test instead of failing
  // it.
  if (system(command.c_str()) != 0) {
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
    // The transfer fails in the TLS handshake, before any HTTP answer, so no "response" event
    // comes first.
    EXPECT_EQ("failed " +
                  std::to_string(foundation::kURLErrorSecureConnectionFailed) +
                  ";",
              delegate.waitForEnd());
    EXPECT_NE(std::string::npos, delegate.description().find("certificate"))
        << delegate.description();
    EXPECT_EQ("", delegate.body());
  }
}

TEST(URLConnectionTest, CancelBeforeStartSendsNothing) {
  // Lives outside the block so that it outlasts the connection and is read only after the
  // destructor has run.
  RecordingDelegate delegate;
  {
    foundation::URLConnection connection(
        foundation::URLRequest("http://127.0.0.1:1/none"), &delegate);
    connection.cancel();
    connection.start();
  }  // The destructor waits for the thread.
  EXPECT_EQ("", delegate.body());
}

TEST(URLConnectionTest, PlainHttpMayBeKeptOnLoopbackAtEveryHop) {
  const std::string outside = tessaline_test::NonLoopbackAddress();
  if (outside.empty())
    GTEST_SKIP() << "this machine has no address but loopback";
  // The far end listens on every address; it counts what reaches it.
  httplib::Server far;
  // Atomic because the handler counts on a server thread while the test thread resets and reads
  // it.
  std::atomic<int> farRequests{0};
  far.Get("/doc", [&](const httplib::Request&, httplib::Response& res) {
    ++farRequests;
    res.set_content("far", "text/plain");
  });
  const int farPort = far.bind_to_any_port("0.0.0.0");
  std::thread farThread([&] { far.listen_after_bind(); });

  ScopedServer<httplib::Server> near;
  const std::string nearBase =
      "http://127.0.0.1:" + std::to_string(near.port());
  // Redirects served by a third server on loopback.
  httplib::Server hops;
  hops.Get("/away", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://" + outside + ":" + std::to_string(farPort) +
                     "/doc");
  });
  hops.Get("/home", [&](const httplib::Request&, httplib::Response& res) {
    res.set_redirect(nearBase + "/hello");
  });
  const int hopsPort = hops.bind_to_any_port("127.0.0.1");
  std::thread hopsThread([&] { hops.listen_after_bind(); });
  const std::string hopsBase = "http://127.0.0.1:" + std::to_string(hopsPort);

  // The restriction is expected to hold for the first address and for each redirect target. A
  // farCount of 0 shows that the request was stopped before it reached the far server, not just
  // reported as failed. Only the final answer appears in the events: the redirect itself adds no
  // "response 302", and the 3 in the last case is the length of "far".
  const struct {
    const char* name;
    std::string url;
    bool restricted;
    std::string events;
    int farCount;
  } kCases[] = {
      {"restricted, redirected away", hopsBase + "/away", true,
       "failed " +
           std::to_string(
               foundation::
                   kURLErrorAppTransportSecurityRequiresSecureConnection) +
           ";",
       0},
      {"restricted, redirected within loopback", hopsBase + "/home", true,
       "response 200 5;finished;", 0},
      {"restricted, first hop away",
       "http://" + outside + ":" + std::to_string(farPort) + "/doc", true,
       "failed " +
           std::to_string(
               foundation::
                   kURLErrorAppTransportSecurityRequiresSecureConnection) +
           ";",
       0},
      {"unrestricted, redirected away", hopsBase + "/away", false,
       "response 200 3;finished;", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts each case from zero, so that farCount describes this transfer alone.
    farRequests = 0;
    foundation::URLRequest request(c.url);
    request.setRestrictsPlainHttpToLoopback(c.restricted);
    RecordingDelegate delegate;
    foundation::URLConnection connection(request, &delegate);
    connection.start();
    EXPECT_EQ(c.events, delegate.waitForEnd());
    EXPECT_EQ(c.farCount, farRequests.load());
  }
  // The handlers of both servers refer to locals of this test, so the threads have to end before
  // those go out of scope.
  hops.stop();
  hopsThread.join();
  far.stop();
  farThread.join();
}

// Redirects are followed up to the limit every transfer of the stand-ins
// keeps (20, as the browser engine's loader does), and one past it fails.
TEST(URLConnectionTest, RedirectsAreFollowedUpToTheLimit) {
  httplib::Server server;
  // The number in the path is the count of redirects still to come: /hop/2 leads to /hop/1, then
  // to /hop/0, which answers "arrived". A start at /hop/N therefore takes exactly N redirects.
  server.Get(R"(/hop/(\d+))",
             [](const httplib::Request& req, httplib::Response& res) {
               int left = std::stoi(req.matches[1]);
               if (left == 0)
                 res.set_content("arrived", "text/plain");
               else
                 res.set_redirect("/hop/" + std::to_string(left - 1));
             });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  // Both sides of the limit: 20 redirects still deliver the 7 bytes of "arrived", while 21 end in
  // an error without a "response" event.
  const struct {
    int hops;
    std::string events;
  } kCases[] = {
      {0, "response 200 7;finished;"},
      {20, "response 200 7;finished;"},
      {21, "failed " +
               std::to_string(foundation::kURLErrorHTTPTooManyRedirects) + ";"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hops);
    RecordingDelegate delegate;
    foundation::URLConnection connection(
        foundation::URLRequest("http://127.0.0.1:" + std::to_string(port) +
                               "/hop/" + std::to_string(c.hops)),
        &delegate);
    connection.start();
    EXPECT_EQ(c.events, delegate.waitForEnd());
  }
  server.stop();
  thread.join();
}

TEST(URLConnectionTest, MaximumDurationEndsATransferThatKeepsDripping) {
  httplib::Server server;
  std::atomic<bool> stop{false};
  server.Get("/drip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "text/plain", [&](size_t, httplib::DataSink& sink) {
          // Sends one byte about every 50 ms, roughly ten within the half second allowed below, so
          // the connection is never idle for long. Returning false ends the reply, either when the
          // test sets stop or when the write fails.
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          return !stop && sink.write("x", 1);
        });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });

  foundation::URLRequest request("http://127.0.0.1:" + std::to_string(port) +
                                 "/drip");
  request.setTimeoutInterval(30);  // Never idle for that long.
  // Limits the transfer as a whole, in seconds, however steadily data arrives; the idle timeout
  // above cannot end this one.
  request.setMaximumDuration(0.5);
  RecordingDelegate delegate;
  const auto start = std::chrono::steady_clock::now();
  foundation::URLConnection connection(request, &delegate);
  connection.start();
  const std::string events = delegate.waitForEnd();
  // Searches for the failure instead of comparing the whole text, because the response has
  // normally been reported before time runs out.
  EXPECT_NE(std::string::npos,
            events.find("failed " +
                        std::to_string(foundation::kURLErrorTimedOut) + ";"))
      << events;
  // Five seconds lies well below both the 30 second idle timeout and the delegate's 20 second
  // wait, so passing means that the maximum duration ended the transfer.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Set before the server is stopped, so that the provider gives up at its next turn and does not
  // keep a server thread busy.
  stop = true;
  server.stop();
  thread.join();
}

}  // namespace
