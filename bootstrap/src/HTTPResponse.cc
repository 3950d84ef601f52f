/*
 * Keeps the state of one response and collects its bytes in memory until a caller's stream takes
 * over.
 */
#include "HTTPResponse.h"

HTTPResponse::HTTPResponse()
    : responseCode(-100),
      status(Idle),
      body(std::ios::in | std::ios::out),
      outputStream(&body),
      tries(0) {}

std::string HTTPResponse::getBody() const {
  return body.str();
}

void HTTPResponse::discardBodyForNewAttempt() {
  if (outputStream != &body)
    return;
  // str("") leaves the stream's error flags as they are, so clear() has to follow or later writes
  // could fail.
  body.str("");
  body.clear();
}
