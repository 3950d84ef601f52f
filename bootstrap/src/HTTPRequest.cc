/*
 * Keeps the data of a request and its response, and passes sending, aborting and the transport
 * settings on to a platform object. Control comes back through the setters and the progress call
 * here, which that object uses to report on the transfer.
 */
#include "HTTPRequest.h"

#include "osx/HTTPRequestInternalOSX.h"

HTTPRequest::HTTPRequest(const std::string& url)
    : url(url), contentType("text/plain"), method(0), numberOfTries(1) {
  // Made in the constructor body, when the members are already initialised. castRequestAs() is an
  // unchecked cast, so the type made here must match the one named in the casts below.
  internal = std::make_unique<HTTPRequestInternalOSX>(*this);
}

HTTPRequest::~HTTPRequest() = default;

void HTTPRequest::setOutputStream(std::ostream& stream) {
  response.setOutputStream(stream);
}

void HTTPRequest::setTimeOut(unsigned milliseconds) {
  castRequestAs<HTTPRequestInternalOSX>().setTimeOut(milliseconds);
}

void HTTPRequest::setAllowsInsecureRedirects(bool allows) {
  castRequestAs<HTTPRequestInternalOSX>().setAllowsInsecureRedirects(allows);
}

void HTTPRequest::setRestrictsPlainHttpToLoopback(bool restricts) {
  castRequestAs<HTTPRequestInternalOSX>().setRestrictsPlainHttpToLoopback(
      restricts);
}

void HTTPRequest::send() {
  castRequestAs<HTTPRequestInternalOSX>().send();
}

void HTTPRequest::abort() {
  castRequestAs<HTTPRequestInternalOSX>().abort();
}

void HTTPRequest::setResponseStatus(HTTPResponse::Status status) {
  response.setStatus(status);
}

void HTTPRequest::setResponse(int code) {
  response.setResponseCode(code);
}

int HTTPRequest::addDownloadTry() {
  return response.addDownloadTry();
}

void HTTPRequest::onProgressCallback(unsigned long long received,
                                     unsigned long long expected) {
  // Calling an empty std::function would throw, and the callback is optional.
  if (onProgress)
    onProgress(received, expected);
}

std::string HTTPRequest::getVerbAsString() const {
  switch (method) {
    case 0:
      return "GET";
    case 1:
      return "POST";
    case 2:
      return "PUT";
    case 3:
      return "DELETE";
    default:
      return "None";
  }
}

std::string HTTPRequest::getCookieDataAsString() const {
  std::string text;
  for (const auto& [name, value] : cookies) {
    // The space goes before each pair but the first, so none trails at the end.
    if (!text.empty())
      text += " ";
    text += name + "=" + value + ";";
  }
  return text;
}
