// The platform half of an HTTP request. HTTPRequest reaches the concrete type
// through HTTPRequest::castRequestAs<>(); nothing here is virtual but the
// destructor.

#ifndef BOOTSTRAP_SRC_HTTPREQUESTINTERNAL_H_
#define BOOTSTRAP_SRC_HTTPREQUESTINTERNAL_H_

class HTTPRequestInternal {
 public:
  virtual ~HTTPRequestInternal() = default;
};

#endif  // BOOTSTRAP_SRC_HTTPREQUESTINTERNAL_H_
