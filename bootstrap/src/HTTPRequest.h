// A blocking HTTP client for the bootstrap. Make a request from a URL,
// optionally set the number of attempts, an output stream and a progress
// callback, send() it (which blocks until the last attempt has ended) and read
// getResponse(). abort() may be called from another thread while send()
// blocks. No exception leaves the client.
//
// Attempts: a network failure or time-out (idle for the time-out, 30 s by
// default) fails the attempt and the next one starts at once; any HTTP answer,
// whatever its status code, finishes the request; judging the code is the
// caller's task.

#ifndef BOOTSTRAP_SRC_HTTPREQUEST_H_
#define BOOTSTRAP_SRC_HTTPREQUEST_H_

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "HTTPRequestInternal.h"
#include "HTTPResponse.h"

class HTTPRequest {
 public:
  using ProgressCallback = std::function<void(unsigned long long received,
                                              unsigned long long expected)>;

  explicit HTTPRequest(const std::string& url);
  ~HTTPRequest();
  HTTPRequest(const HTTPRequest&) = delete;
  HTTPRequest& operator=(const HTTPRequest&) = delete;

  void setNumberOfDownloadTries(int n) { numberOfTries = n; }
  int getNumberOfTries() const { return numberOfTries; }
  // Received bytes go to `stream` instead of the response's body.
  void setOutputStream(std::ostream& stream);
  // Called on the transfer's own thread, not the caller's. `expected` is the
  // largest unsigned value when the response announced no length.
  void setOnProgress(const ProgressCallback& callback) {
    onProgress = callback;
  }
  void setTimeOut(unsigned milliseconds);
  // When false, redirects may lead to https URLs only. True by default.
  void setAllowsInsecureRedirects(bool allows);
  // When true, every plain-http request, redirects included, must go to a
  // loopback address; one that would go elsewhere fails the attempt before
  // anything is sent. False by default.
  void setRestrictsPlainHttpToLoopback(bool restricts);
  // The longest all attempts together may take, in milliseconds; an attempt
  // still running then fails and no further one starts. 0 (the default) sets
  // no such limit.
  void setDeadline(unsigned milliseconds) { deadline = milliseconds; }
  unsigned getDeadline() const { return deadline; }
  // The most bytes one attempt may receive; an answer that brings more fails
  // the attempt. 0 (the default) sets no limit.
  void setMaximumBodySize(unsigned long long bytes) { maximumBodySize = bytes; }
  unsigned long long getMaximumBodySize() const { return maximumBodySize; }
  void send();
  void abort();
  const HTTPResponse& getResponse() const { return response; }

  // Used by the platform half.
  HTTPResponse& getResponseModify() { return response; }
  void setResponseStatus(HTTPResponse::Status status);
  void setResponse(int code);
  int addDownloadTry();
  void onProgressCallback(unsigned long long received,
                          unsigned long long expected);
  const std::string& getURL() const { return url; }
  const std::string& getRequestBody() const { return requestBody; }
  const std::string& getRequestContentType() const { return contentType; }
  unsigned getRequestMethod() const { return method; }
  // 0 "GET", 1 "POST", 2 "PUT", 3 "DELETE", anything else "None".
  std::string getVerbAsString() const;
  // "a=1; b=2;" in key order; "" without cookies.
  std::string getCookieDataAsString() const;

  template <typename T>
  T& castRequestAs() {
    return static_cast<T&>(*internal);
  }

 private:
  std::string url;
  std::string requestBody;
  std::string contentType;
  unsigned method;
  HTTPResponse response;
  std::unique_ptr<HTTPRequestInternal> internal;
  std::map<std::string, std::string> cookies;
  ProgressCallback onProgress;
  int numberOfTries;
  unsigned deadline = 0;
  unsigned long long maximumBodySize = 0;
};

#endif  // BOOTSTRAP_SRC_HTTPREQUEST_H_
