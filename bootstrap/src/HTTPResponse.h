// What one HTTP request brought back: its status, the HTTP status code of the
// last finished attempt, and the body (unless the caller set a stream of its
// own for the received bytes).

#ifndef BOOTSTRAP_SRC_HTTPRESPONSE_H_
#define BOOTSTRAP_SRC_HTTPRESPONSE_H_

#include <ostream>
#include <sstream>
#include <string>

class HTTPResponse {
 public:
  enum Status : int {
    Idle = 0,
    Sending = 1,
    Finished = 2,
    Aborted = 3,
    Failed = 4,
  };

  HTTPResponse();
  HTTPResponse(const HTTPResponse&) = delete;
  HTTPResponse& operator=(const HTTPResponse&) = delete;

  // A copy of everything written to the body.
  std::string getBody() const;
  Status getStatus() const { return status; }
  int getResponseCode() const { return responseCode; }
  std::ostream& getOutputStream() { return *outputStream; }
  void setOutputStream(std::ostream& stream) { outputStream = &stream; }
  void setStatus(Status newStatus) { status = newStatus; }
  void setResponseCode(int code) { responseCode = code; }
  int addDownloadTry() { return ++tries; }
  int getTries() const { return tries; }

  // Empties the body before a new attempt, so that bytes of a failed one are
  // never mistaken for part of the answer. A caller's own stream is left
  // alone: what to do with it is the caller's business.
  void discardBodyForNewAttempt();

 private:
  int responseCode;
  Status status;
  std::stringstream body;
  std::ostream* outputStream;
  int tries;
};

#endif  // BOOTSTRAP_SRC_HTTPRESPONSE_H_
