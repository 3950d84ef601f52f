// An HTTP(S) transfer that runs on a thread of its own and reports to a
// delegate, the stand-in for the desktop platform's URL connection with an
// operation queue. Built on libcurl.
//
// Rules every connection follows: only "http" and "https" URLs, redirects
// included; redirects are followed, at most 20; TLS certificates are
// verified; the time-out is an idle time-out (no byte sent or received for
// that long, connecting included); a limit on the whole transfer is set
// apart, when wanted.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_URLCONNECTION_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_URLCONNECTION_H_

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace foundation {

// Error codes reported to URLConnectionDelegate::didFail.
enum URLErrorCode {
  kURLErrorUnknown = -1,
  kURLErrorCancelled = -999,
  kURLErrorBadURL = -1000,
  kURLErrorTimedOut = -1001,
  kURLErrorUnsupportedURL = -1002,
  kURLErrorCannotFindHost = -1003,
  kURLErrorCannotConnectToHost = -1004,
  kURLErrorNetworkConnectionLost = -1005,
  kURLErrorHTTPTooManyRedirects = -1007,
  kURLErrorAppTransportSecurityRequiresSecureConnection = -1022,
  kURLErrorSecureConnectionFailed = -1200,
};

// What to send. Header fields go out in the order they were set; a field
// with an empty value is sent as such ("Name:" with nothing after it).
class URLRequest {
 public:
  explicit URLRequest(std::string url) : url_(std::move(url)) {}

  const std::string& url() const { return url_; }
  void setHTTPMethod(const std::string& method) { method_ = method; }
  const std::string& httpMethod() const { return method_; }
  void setHTTPBody(const std::string& body) { body_ = body; }
  const std::string& httpBody() const { return body_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  double timeoutInterval() const { return timeoutInterval_; }
  // When false, a redirect may lead to an https URL only (a plain http
  // redirect fails the transfer). True by default.
  void setAllowsInsecureRedirects(bool allows) { insecureRedirects_ = allows; }
  bool allowsInsecureRedirects() const { return insecureRedirects_; }
  // When true, every plain-http request of the transfer, redirects included,
  // must go to a loopback address (127.0.0.0/8, ::1): one that would go
  // elsewhere fails the transfer with
  // kURLErrorAppTransportSecurityRequiresSecureConnection once connected and
  // before anything is sent. https is not restricted. False by default.
  // Stand-in: a per-request form of the platform's transport security for an
  // application that allows plain http to local hosts only; the address
  // connected to decides, not the host's name.
  void setRestrictsPlainHttpToLoopback(bool restricts) {
    plainHttpLoopbackOnly_ = restricts;
  }
  bool restrictsPlainHttpToLoopback() const { return plainHttpLoopbackOnly_; }
  // The longest the whole transfer may take, in seconds, redirects included;
  // past it the transfer fails with kURLErrorTimedOut. 0, the default, sets no
  // such limit.
  void setMaximumDuration(double seconds) { maximumDuration_ = seconds; }
  double maximumDuration() const { return maximumDuration_; }

  // Replaces every field of that name (case-insensitive) by one new field.
  void setValue(const std::string& value, const std::string& field);
  // Adds a field, keeping fields of the same name.
  void addValue(const std::string& value, const std::string& field);
  const std::vector<std::pair<std::string, std::string>>& allHTTPHeaderFields()
      const {
    return headers_;
  }

 private:
  std::string url_;
  std::string method_ = "GET";
  std::string body_;
  double timeoutInterval_ = 60;
  bool insecureRedirects_ = true;
  bool plainHttpLoopbackOnly_ = false;
  double maximumDuration_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
};

// Receives the connection's messages, all on the connection's own thread, in
// this order: didReceiveResponse once, didReceiveData for each piece of the
// body, then exactly one of didFinishLoading or didFail. After cancel() no
// further message starts.
class URLConnectionDelegate {
 public:
  virtual ~URLConnectionDelegate() = default;
  // `expectedContentLength` is -1 when the response announced no length.
  virtual void didReceiveResponse(int statusCode,
                                  long long expectedContentLength) = 0;
  virtual void didReceiveData(const char* data, size_t length) = 0;
  // Any HTTP status counts as a finished load.
  virtual void didFinishLoading() = 0;
  virtual void didFail(int errorCode, const std::string& description) = 0;
};

class URLConnection {
 public:
  // Does not start; the delegate must outlive the connection.
  URLConnection(const URLRequest& request, URLConnectionDelegate* delegate);
  // Cancels a running transfer and waits for its thread, so no delegate
  // message arrives after the destructor.
  ~URLConnection();
  URLConnection(const URLConnection&) = delete;
  URLConnection& operator=(const URLConnection&) = delete;

  // Starts the transfer on a new thread; once only.
  void start();
  // Ends the transfer from any thread without a further delegate message
  // (one already being delivered completes). Safe to call at any time.
  void cancel();

 private:
  void run();

  URLRequest request_;
  URLConnectionDelegate* delegate_;
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_URLCONNECTION_H_
