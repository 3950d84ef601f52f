/*
 * Carries an HTTPRequest's data over to the glue's URL request and has the glue run the attempts.
 * The glue is built in the constructor, so the setters can write straight through to it; cookies,
 * content type, verb and body are copied when send() is called. send() blocks until the attempts
 * are over.
 */
#include "osx/HTTPRequestInternalOSX.h"

#include "HTTPRequest.h"
#include "osx/IOSHttpRequestGlue.h"

HTTPRequestInternalOSX::HTTPRequestInternalOSX(HTTPRequest& request)
    : request(&request) {
  glue = std::make_unique<IOSHttpRequestGlue>(this, request.getURL());
  // Needs the glue to exist already, and replaces the glue's initial ten seconds with thirty.
  setTimeOut(30000);
}

HTTPRequestInternalOSX::~HTTPRequestInternalOSX() = default;

void HTTPRequestInternalOSX::send() {
  request->setResponseStatus(HTTPResponse::Sending);
  foundation::URLRequest& urlRequest = glue->urlRequest();
  urlRequest.setValue(request->getCookieDataAsString(), "Cookie");
  urlRequest.addValue(request->getRequestContentType(), "Content-Type");
  urlRequest.setHTTPMethod(request->getVerbAsString());
  if (!request->getRequestBody().empty())
    urlRequest.setHTTPBody(request->getRequestBody());
  glue->send();
}

void HTTPRequestInternalOSX::abort() {
  if (glue)
    glue->abort();
}

void HTTPRequestInternalOSX::setTimeOut(unsigned milliseconds) {
  timeout = milliseconds;
  glue->setTimeout(milliseconds);
}

void HTTPRequestInternalOSX::setAllowsInsecureRedirects(bool allows) {
  glue->urlRequest().setAllowsInsecureRedirects(allows);
}

void HTTPRequestInternalOSX::setRestrictsPlainHttpToLoopback(bool restricts) {
  glue->urlRequest().setRestrictsPlainHttpToLoopback(restricts);
}
