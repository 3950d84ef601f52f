// The URL connection's delegate for one HTTPRequest: owns the platform request
// that every attempt sends, runs the attempts and turns the connection's
// messages (on the connection's own thread) into the response.

#ifndef BOOTSTRAP_SRC_OSX_IOSHTTPREQUESTGLUE_H_
#define BOOTSTRAP_SRC_OSX_IOSHTTPREQUESTGLUE_H_

#include <memory>
#include <string>

#include "HTTPResponse.h"
#include "foundation/URLConnection.h"

class HTTPRequestInternalOSX;

class IOSHttpRequestGlue : public foundation::URLConnectionDelegate {
 public:
  IOSHttpRequestGlue(HTTPRequestInternalOSX* parent, const std::string& url);
  ~IOSHttpRequestGlue() override;

  foundation::URLRequest& urlRequest() { return *mRequest; }
  // Runs up to the request's number of tries; returns after the last.
  void send();
  // Ends a running attempt as Aborted; does nothing between attempts.
  void abort();
  void setTimeout(unsigned milliseconds);

  // foundation::URLConnectionDelegate methods:
  void didReceiveResponse(int statusCode,
                          long long expectedContentLength) override;
  void didReceiveData(const char* data, size_t length) override;
  void didFinishLoading() override;
  void didFail(int errorCode, const std::string& description) override;

 private:
  // Publishes the end of the running attempt unless it has ended already.
  void endAttempt(HTTPResponse::Status status, bool setCode);
  // Ends the running attempt with `status` and stops its connection; does
  // nothing between attempts. Any thread.
  void cancelAttempt(HTTPResponse::Status status);

  std::unique_ptr<foundation::URLRequest> mRequest;
  // The running attempt's connection; guarded by the parent's mutex.
  std::unique_ptr<foundation::URLConnection> mRestConnection;
  int mStatusCode = 0;
  long long mTotalReadBytes = 0;
  // Every byte of the running attempt, counted against the size limit.
  unsigned long long mAttemptBytes = 0;
  HTTPRequestInternalOSX* mParentRequest;
  long long mResponseSize = 0;
};

#endif  // BOOTSTRAP_SRC_OSX_IOSHTTPREQUESTGLUE_H_
