// A minimal HTTP server for tests that must see a request exactly as it
// arrived, or that need a listener on an address other than loopback: it
// accepts one connection, keeps the request head as received and answers 200
// with a fixed body. (The content server listens on 127.0.0.1 only, and its
// parser drops header fields with empty values.)

#ifndef BOOTSTRAP_TESTS_SUPPORT_ONESHOTHTTPSERVER_H_
#define BOOTSTRAP_TESTS_SUPPORT_ONESHOTHTTPSERVER_H_

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace testing_support {

class OneShotHttpServer {
 public:
  // Listens on `address` (dotted IPv4) at a free port.
  explicit OneShotHttpServer(std::string body,
                             const std::string& address = "127.0.0.1")
      : body_(std::move(body)), address_(address) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
    const int status =
        bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof(bound));
    EXPECT_EQ(status, 0) << "cannot listen on " << address;
    listen(listener_, 1);
    socklen_t length = sizeof(bound);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
    port_ = ntohs(bound.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~OneShotHttpServer() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable())
      thread_.join();
    close(listener_);
  }
  OneShotHttpServer(const OneShotHttpServer&) = delete;
  OneShotHttpServer& operator=(const OneShotHttpServer&) = delete;

  std::string url(const std::string& path = "/raw") const {
    return "http://" + address_ + ":" + std::to_string(port_) + path;
  }
  // The request head; empty when none arrived. Waits for the one exchange
  // to end, so call it once the client is done (or has given up).
  std::string head() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable())
      thread_.join();
    return head_;
  }

 private:
  void serve() {
    int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0)
      return;
    char buffer[4096];
    while (head_.find("\r\n\r\n") == std::string::npos) {
      ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
      if (got <= 0)
        break;
      head_.append(buffer, static_cast<size_t>(got));
    }
    if (!head_.empty()) {
      std::string answer =
          "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
          "\r\nConnection: close\r\n\r\n" + body_;
      send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
    }
    close(connection);
  }

  std::string body_;
  std::string address_;
  int listener_ = -1;
  int port_ = 0;
  std::string head_;
  std::thread thread_;
};

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_SUPPORT_ONESHOTHTTPSERVER_H_
