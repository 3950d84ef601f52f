/*
 * Runs the tries of one HTTP request in turn and translates the connection's callbacks into a
 * response status. send() sleeps on the parent's condition while callbacks arrive; a try ends in
 * endAttempt() or cancelAttempt(), whichever first sets `attemptDone` under the parent's mutex. A
 * Failed status leads to another try while tries and time remain.
 */
#include "osx/IOSHttpRequestGlue.h"

#include <chrono>
#include <limits>

#include "HTTPRequest.h"
#include "osx/HTTPRequestInternalOSX.h"

IOSHttpRequestGlue::IOSHttpRequestGlue(HTTPRequestInternalOSX* parent,
                                       const std::string& url)
    : mParentRequest(parent) {
  mRequest = std::make_unique<foundation::URLRequest>(url);
  mRequest->setTimeoutInterval(10);
  mRequest->addValue("utf-8", "Charset");
  mRequest->addValue("Tessaline/OSX", "User-Agent");
}

IOSHttpRequestGlue::~IOSHttpRequestGlue() = default;

// The divisor is a double so that fractions survive: 2500 ms become 2.5 s, not 2.
void IOSHttpRequestGlue::setTimeout(unsigned milliseconds) {
  mRequest->setTimeoutInterval(milliseconds / 1000.0);
}

void IOSHttpRequestGlue::send() {
  using Clock = std::chrono::steady_clock;
  HTTPRequest& request = *mParentRequest->request;
  // Taken once, before the first try, so all tries share one deadline; a steady clock ignores
  // changes to the system time.
  const Clock::time_point start = Clock::now();
  for (int attempt = 1; attempt <= request.getNumberOfTries(); ++attempt) {
    // With a deadline of 10000 ms and 4 s gone, the next try may last 6 s. A deadline of 0 means
    // no limit.
    if (request.getDeadline() > 0) {
      // Each attempt gets what is left of the whole request's time.
      const double left =
          request.getDeadline() / 1000.0 -
          std::chrono::duration<double>(Clock::now() - start).count();
      if (left <= 0)
        break;
      mRequest->setMaximumDuration(left);
    }
    mTotalReadBytes = 0;
    mAttemptBytes = 0;
    mResponseSize = 0;
    request.addDownloadTry();
    // Without this, the next body would be appended to whatever a failed try had already written.
    request.getResponseModify().discardBodyForNewAttempt();
    {
      // Held from the reset of `attemptDone` until wait() releases it. A connection that ends at
      // once therefore blocks in endAttempt() until this thread is waiting, and its notification
      // cannot be lost.
      std::unique_lock<std::mutex> lock(mParentRequest->mutex);
      mParentRequest->attemptDone = false;
      mRestConnection =
          std::make_unique<foundation::URLConnection>(*mRequest, this);
      mRestConnection->start();
      mParentRequest->condition.wait(
          lock, [this] { return mParentRequest->attemptDone; });
    }
    // Destroyed outside the lock: it waits for the connection's thread, which
    // may be about to take the lock to end the attempt it has already lost.
    std::unique_ptr<foundation::URLConnection> finished;
    HTTPResponse::Status status;
    {
      std::lock_guard<std::mutex> lock(mParentRequest->mutex);
      // The move leaves `mRestConnection` null, so a late cancelAttempt() returns early instead of
      // using a connection that is being destroyed.
      finished = std::move(mRestConnection);
      status = request.getResponse().getStatus();
    }
    finished.reset();
    if (status != HTTPResponse::Failed)
      break;
  }
}

void IOSHttpRequestGlue::abort() {
  cancelAttempt(HTTPResponse::Aborted);
}

// Status and flag are set before cancel(), so a failure callback caused by the cancelling finds
// the try already ended. Otherwise an oversized body, reported as Failed, could turn into Aborted.
void IOSHttpRequestGlue::cancelAttempt(HTTPResponse::Status status) {
  std::lock_guard<std::mutex> lock(mParentRequest->mutex);
  if (!mRestConnection || mParentRequest->attemptDone)
    return;
  mParentRequest->request->setResponseStatus(status);
  mParentRequest->attemptDone = true;
  mRestConnection->cancel();
  mParentRequest->condition.notify_all();
}

void IOSHttpRequestGlue::didReceiveResponse(int statusCode,
                                            long long expectedContentLength) {
  // Kept here for now; the response receives the code when loading has finished.
  mStatusCode = statusCode;
  mResponseSize = expectedContentLength;
}

void IOSHttpRequestGlue::didReceiveData(const char* data, size_t length) {
  HTTPRequest& request = *mParentRequest->request;
  mAttemptBytes += length;
  // Tested before writing, so the chunk that crosses the limit is not stored: with a limit of 100
  // and 60 bytes stored, a chunk of 50 makes 110 and ends the try.
  if (request.getMaximumBodySize() > 0 &&
      mAttemptBytes > request.getMaximumBodySize()) {
    cancelAttempt(HTTPResponse::Failed);
    return;
  }
  request.getResponseModify().getOutputStream().write(
      data, static_cast<std::streamsize>(length));
  // With a size of 0 no progress is reported, but the data has been written above.
  if (mResponseSize == 0)
    return;
  mTotalReadBytes += static_cast<long long>(length);
  // A negative size gives no usable total; the largest value stands in for it.
  unsigned long long expected =
      mResponseSize < 0 ? std::numeric_limits<unsigned long long>::max()
                        : static_cast<unsigned long long>(mResponseSize);
  request.onProgressCallback(static_cast<unsigned long long>(mTotalReadBytes),
                             expected);
}

void IOSHttpRequestGlue::didFinishLoading() {
  endAttempt(HTTPResponse::Finished, true);
}

void IOSHttpRequestGlue::didFail(int errorCode, const std::string&) {
  // A cancelled connection counts as Aborted, which send() does not retry; other errors count as
  // Failed.
  endAttempt(errorCode == foundation::kURLErrorCancelled ? HTTPResponse::Aborted
                                                         : HTTPResponse::Failed,
             false);
}

void IOSHttpRequestGlue::endAttempt(HTTPResponse::Status status, bool setCode) {
  std::lock_guard<std::mutex> lock(mParentRequest->mutex);
  if (mParentRequest->attemptDone)
    return;  // Aborted meanwhile; the abort's status stands.
  // A failed try leaves the response's code alone.
  if (setCode)
    mParentRequest->request->setResponse(mStatusCode);
  mParentRequest->request->setResponseStatus(status);
  mParentRequest->attemptDone = true;
  mParentRequest->condition.notify_all();
}
