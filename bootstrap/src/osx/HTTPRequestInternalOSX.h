// The platform half of HTTPRequest: runs the attempts through the glue object
// and blocks the sending thread until each has ended.

#ifndef BOOTSTRAP_SRC_OSX_HTTPREQUESTINTERNALOSX_H_
#define BOOTSTRAP_SRC_OSX_HTTPREQUESTINTERNALOSX_H_

#include <condition_variable>
#include <memory>
#include <mutex>

#include "HTTPRequestInternal.h"

class HTTPRequest;
class IOSHttpRequestGlue;

class HTTPRequestInternalOSX : public HTTPRequestInternal {
 public:
  explicit HTTPRequestInternalOSX(HTTPRequest& request);
  ~HTTPRequestInternalOSX() override;

  void send();
  void abort();
  void setTimeOut(unsigned milliseconds);
  void setAllowsInsecureRedirects(bool allows);
  void setRestrictsPlainHttpToLoopback(bool restricts);

  // Shared with the glue. The end of an attempt (`attemptDone` and the
  // response's status) is published under `mutex`.
  std::mutex mutex;
  std::condition_variable condition;
  bool attemptDone = false;
  HTTPRequest* request;
  unsigned timeout = 30000;

 private:
  std::unique_ptr<IOSHttpRequestGlue> glue;
};

#endif  // BOOTSTRAP_SRC_OSX_HTTPREQUESTINTERNALOSX_H_
