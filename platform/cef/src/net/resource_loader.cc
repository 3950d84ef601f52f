/*
 * Carries one resource load through its steps on the IO thread: it gets a resource handler from
 * the request handler or a scheme factory, then passes that handler's response and body to the
 * delegate. A step either goes straight on or parks the load until a one-shot callback posts its
 * answer back, which is matched against the step and generation now awaited. Calls out to handlers
 * may see the load cancelled, so the steps check for that before going on. Success, failure and
 * cancellation share one ending.
 */
#include "src/net/resource_loader.h"

#include <atomic>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_callback.h"
#include "include/cef_frame.h"
#include "include/wrapper/cef_helpers.h"
#include "src/base/resource_task.h"
#include "src/common/scheme_registry.h"
#include "src/common/url_canon.h"

namespace cef_internal {

namespace {

// More than this many redirects (or restarts asked for by
// OnResourceResponse) fail the load, as browsers do.
const int kMaxRedirects = 20;
const int kReadChunkSize = 64 * 1024;

// The steps of a load that wait for a handler's callback.
enum class Step { kBeforeLoad, kProcess, kRead };

class LoaderImpl : public ResourceLoader {
 public:
  LoaderImpl(CefRefPtr<CefRequestHandler> handler,
             CefRefPtr<CefBrowser> browser,
             CefRefPtr<CefFrame> frame,
             CefRefPtr<CefRequest> request,
             CefRefPtr<ResourceLoadDelegate> delegate)
      : handler_(handler),
        browser_(browser),
        frame_(frame),
        request_(request),
        delegate_(delegate) {}

  // ResourceLoader:
  void Cancel() override;

  // IO thread.
  void Begin();
  // A callback of `step` issued at `generation` was answered.
  void OnCallback(Step step, int generation, bool allow);

 private:
  void AfterBeforeLoad(bool allow);
  void AfterProcess(bool allow);
  void ReadMore();
  void Fail(int error_code);
  void Complete();
  // Tells the request handler how the load ended, then drops every
  // reference the load holds; nothing is called afterwards.
  void End(cef_urlrequest_status_t status);
  // False as soon as Cancel is called on any thread, even before its task ends the load on IO. In
  // between the references are still set, so a step under way can finish its current call and then
  // return.
  bool Active() const { return !done_ && !canceled_.load(); }

  // IO thread only, apart from `canceled_`.
  CefRefPtr<CefRequestHandler> handler_;
  CefRefPtr<CefBrowser> browser_;
  CefRefPtr<CefFrame> frame_;
  CefRefPtr<CefRequest> request_;
  CefRefPtr<ResourceLoadDelegate> delegate_;
  CefRefPtr<CefResourceHandler> resource_handler_;
  CefRefPtr<CefResponse> response_;
  // Counts the callbacks handed out; an answer to an older one is stale.
  int generation_ = 0;
  Step waiting_for_ = Step::kBeforeLoad;
  bool waiting_ = false;
  int redirects_ = 0;
  int64 content_length_ = -1;
  // Body bytes delivered so far; still below a positive content_length_ whenever a read starts.
  int64 received_ = 0;
  bool done_ = false;
  std::atomic<bool> canceled_{false};
};

// The answer to OnBeforeResourceLoad, or to a resource handler's step.
// Only the first call counts; it is carried to the IO thread in a task.
// A before-load callback released unanswered cancels the load.
class LoaderCallback : public CefRequestCallback, public CefCallback {
 public:
  LoaderCallback(scoped_refptr<LoaderImpl> loader, Step step, int generation)
      : loader_(loader), step_(step), generation_(generation) {}
  ~LoaderCallback() override {
    if (step_ == Step::kBeforeLoad)
      Answer(false);
  }

  // The callback is not needed (the step answered synchronously).
  void Disarm() { answered_.store(true); }

  // CefRequestCallback methods:
  void Continue(bool allow) override { Answer(allow); }
  // CefCallback methods:
  void Continue() override { Answer(true); }
  void Cancel() override { Answer(false); }

 private:
  void Answer(bool allow) {
    if (answered_.exchange(true))
      return;
    // Copies are captured instead of this object, since Answer also runs from the destructor and
    // the task outlives it.
    scoped_refptr<LoaderImpl> loader = loader_;
    Step step = step_;
    int generation = generation_;
    PostOnceTask(TID_IO, [loader, step, generation, allow] {
      loader->OnCallback(step, generation, allow);
    });
  }

  const scoped_refptr<LoaderImpl> loader_;
  const Step step_;
  const int generation_;
  std::atomic<bool> answered_{false};

  IMPLEMENT_REFCOUNTING(LoaderCallback);
};

void LoaderImpl::Cancel() {
  // The flag stops a running step at its next Active check; the rest waits for the IO thread,
  // where the references may be touched. A second call posts nothing.
  if (canceled_.exchange(true))
    return;
  scoped_refptr<LoaderImpl> self(this);
  PostOnceTask(TID_IO, [self] {
    // Tests done_ rather than Active, which is already false here. If the load ended between the
    // call and this task, the request handler has already been told.
    if (self->done_)
      return;
    if (self->resource_handler_)
      self->resource_handler_->Cancel();
    self->End(UR_CANCELED);
  });
}

void LoaderImpl::Begin() {
  CEF_REQUIRE_IO_THREAD();
  if (!Active())
    return;
  if (!handler_) {
    AfterBeforeLoad(true);
    return;
  }
  // The new generation makes answers from an earlier pass stale: with a request handler, the first
  // pass uses 1 here and 2 for ProcessRequest, so a restart before any read uses 3 here.
  CefRefPtr<LoaderCallback> callback =
      new LoaderCallback(this, Step::kBeforeLoad, ++generation_);
  cef_return_value_t result =
      handler_->OnBeforeResourceLoad(browser_, frame_, request_, callback);
  if (result == RV_CONTINUE_ASYNC) {
    // Recording the wait after the call is in time even if the callback was answered during it,
    // since the answer arrives as a later task on this thread.
    waiting_for_ = Step::kBeforeLoad;
    waiting_ = true;
    return;
  }
  // The return value has decided, so the callback's destructor must not post a refusal for a step
  // that is over.
  callback->Disarm();
  if (result == RV_CANCEL)
    Fail(kLoadErrAborted);
  else
    AfterBeforeLoad(true);
}

void LoaderImpl::OnCallback(Step step, int generation, bool allow) {
  CEF_REQUIRE_IO_THREAD();
  // An answer given during a call that then returned synchronously may already be queued when
  // Disarm runs; it is dropped here.
  if (!Active() || !waiting_ || step != waiting_for_ ||
      generation != generation_) {
    return;
  }
  waiting_ = false;
  switch (step) {
    case Step::kBeforeLoad:
      AfterBeforeLoad(allow);
      break;
    case Step::kProcess:
      AfterProcess(allow);
      break;
    case Step::kRead:
      if (allow) {
        ReadMore();
      } else {
        Fail(kLoadErrAborted);
      }
      break;
  }
}

void LoaderImpl::AfterBeforeLoad(bool allow) {
  if (!allow) {
    Fail(kLoadErrAborted);
    return;
  }
  if (handler_)
    resource_handler_ =
        handler_->GetResourceHandler(browser_, frame_, request_);
  if (!Active())
    return;
  if (!resource_handler_) {
    std::string url = request_->GetURL().ToString();
    std::string scheme = GetUrlScheme(url);
    CefRefPtr<CefSchemeHandlerFactory> factory =
        FindSchemeHandlerFactory(scheme, GetUrlHost(url));
    if (factory)
      resource_handler_ = factory->Create(browser_, frame_, scheme, request_);
  }
  if (!Active())
    return;
  if (!resource_handler_) {
    Fail(kLoadErrUnknownUrlScheme);
    return;
  }

  CefRefPtr<LoaderCallback> callback =
      new LoaderCallback(this, Step::kProcess, ++generation_);
  // ProcessRequest has no synchronous success: true means the callback will bring the go-ahead, so
  // the wait is set up beforehand and undone only on false.
  waiting_for_ = Step::kProcess;
  waiting_ = true;
  if (!resource_handler_->ProcessRequest(request_, callback)) {
    callback->Disarm();
    waiting_ = false;
    Fail(kLoadErrAborted);
  }
}

void LoaderImpl::AfterProcess(bool allow) {
  if (!allow) {
    Fail(kLoadErrAborted);
    return;
  }
  response_ = CefResponse::Create();
  CefRefPtr<CefResponse> response = response_;
  int64 length = -1;
  CefString redirect_url;
  resource_handler_->GetResponseHeaders(response, length, redirect_url);
  if (!Active())
    return;

  bool restart = false;
  if (!redirect_url.empty()) {
    // The request handler gets a copy it may replace, and the check below runs on its choice.
    CefString new_url = redirect_url;
    if (handler_) {
      handler_->OnResourceRedirect(browser_, frame_, request_, response,
                                   new_url);
    }
    std::string canonical = CanonicalUrl(new_url.ToString());
    if (canonical.empty()) {
      Fail(kLoadErrInvalidUrl);
      return;
    }
    request_->SetURL(StripUrlFragment(canonical));
    restart = true;
  } else if (handler_ && handler_->OnResourceResponse(browser_, frame_,
                                                      request_, response)) {
    // The handler changed the request and wants it loaded again.
    restart = true;
  }
  if (!Active())
    return;
  if (restart) {
    // Dropped before the limit is tested, so that Fail does not cancel the old resource handler
    // again and Begin looks for one that suits the changed request.
    resource_handler_->Cancel();
    resource_handler_ = nullptr;
    // Both kinds of restart count together: the 20th still goes ahead, the 21st makes 21 > 20 and
    // fails.
    if (++redirects_ > kMaxRedirects) {
      Fail(kLoadErrTooManyRedirects);
      return;
    }
    Begin();
    return;
  }

  // A handler that leaves the status unset answers 200.
  int status = response->GetStatus();
  std::string status_text = response->GetStatusText().ToString();
  // A status text the handler set is kept: status 0 with the text Done is reported as 200 Done,
  // and without a text as 200 OK.
  if (status == 0) {
    status = 200;
    if (status_text.empty())
      status_text = "OK";
  }
  CefResponse::HeaderMap headers;
  response->GetHeaderMap(headers);
  content_length_ = length;
  delegate_->OnResponseStarted(request_->GetURL().ToString(), status,
                               status_text, response->GetMimeType().ToString(),
                               headers, length);
  if (!Active())
    return;
  // A body declared empty ends here with no ReadResponse call; -1 and positive lengths go on to
  // read.
  if (content_length_ == 0) {
    Complete();
    return;
  }
  ReadMore();
}

void LoaderImpl::ReadMore() {
  if (!Active())
    return;
  int size = kReadChunkSize;
  // Asks for no more than the rest of a known length: for 100000 bytes the first read asks for
  // 65536 and, if that came in full, the second for 34464. The difference is below the chunk size
  // here, so the cast cannot overflow.
  if (content_length_ > 0 && content_length_ - received_ < size)
    size = static_cast<int>(content_length_ - received_);
  // The buffer lives for this call only; a handler whose data comes later writes it into the
  // buffer of the next ReadResponse.
  std::vector<char> buffer(static_cast<size_t>(size));
  int bytes_read = 0;
  CefRefPtr<LoaderCallback> callback =
      new LoaderCallback(this, Step::kRead, ++generation_);
  waiting_for_ = Step::kRead;
  waiting_ = true;
  bool more = resource_handler_->ReadResponse(buffer.data(), size, bytes_read,
                                              callback);
  if (!Active())
    return;
  if (!more) {
    callback->Disarm();
    waiting_ = false;
    Complete();
    return;
  }
  if (bytes_read == 0)
    return;  // the callback asks again once data is in
  callback->Disarm();
  waiting_ = false;
  // A count beyond the buffer would make the delegate read past its end, so the load fails before
  // received_ changes.
  if (bytes_read < 0 || bytes_read > size) {
    LOG(ERROR) << "Resource handler read " << bytes_read << " bytes of "
               << size;
    Fail(kLoadErrFailed);
    return;
  }
  received_ += bytes_read;
  delegate_->OnResponseData(buffer.data(), static_cast<size_t>(bytes_read));
  if (!Active())
    return;
  if (content_length_ >= 0 && received_ >= content_length_) {
    Complete();
    return;
  }
  // Next chunk from a task of its own, so that one large body does not hold
  // up the rest of the IO thread's work.
  scoped_refptr<LoaderImpl> self(this);
  PostOnceTask(TID_IO, [self] { self->ReadMore(); });
}

void LoaderImpl::Fail(int error_code) {
  // A cancelled load is left to the task Cancel posted, so the resource handler is not cancelled
  // here as well and End does not run twice.
  if (!Active())
    return;
  // End clears delegate_, so a copy is kept for the call after it. The request handler thus hears
  // of the end before the delegate does.
  CefRefPtr<ResourceLoadDelegate> delegate = delegate_;
  if (resource_handler_)
    resource_handler_->Cancel();
  End(error_code == kLoadErrAborted ? UR_CANCELED : UR_FAILED);
  delegate->OnFailed(error_code);
}

void LoaderImpl::Complete() {
  if (!Active())
    return;
  CefRefPtr<ResourceLoadDelegate> delegate = delegate_;
  End(UR_SUCCESS);
  delegate->OnComplete();
}

void LoaderImpl::End(cef_urlrequest_status_t status) {
  done_ = true;
  waiting_ = false;
  if (handler_) {
    if (!response_)
      response_ = CefResponse::Create();
    handler_->OnResourceLoadComplete(browser_, frame_, request_, response_,
                                     status, received_);
  }
  // A callback still held by a handler keeps this object alive, but from here on no longer the
  // handlers, browser and request through it.
  response_ = nullptr;
  resource_handler_ = nullptr;
  handler_ = nullptr;
  browser_ = nullptr;
  frame_ = nullptr;
  request_ = nullptr;
  delegate_ = nullptr;
}

}  // namespace

std::string LoadErrorName(int error_code) {
  switch (error_code) {
    case kLoadErrAborted:
      return "ERR_ABORTED";
    case kLoadErrInvalidUrl:
      return "ERR_INVALID_URL";
    case kLoadErrUnknownUrlScheme:
      return "ERR_UNKNOWN_URL_SCHEME";
    case kLoadErrTooManyRedirects:
      return "ERR_TOO_MANY_REDIRECTS";
    default:
      return "ERR_FAILED";
  }
}

CefRefPtr<CefRequest> CreateResourceRequest(
    const std::string& url,
    const std::string& method,
    const CefRequest::HeaderMap& headers) {
  std::string canonical;
  if (!CanonicalizeUrl(url, &canonical) || canonical.empty())
    return nullptr;
  // CefRequest::Create gives every request a process-wide unique identifier.
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->Set(StripUrlFragment(canonical), method.empty() ? "GET" : method,
               nullptr, headers);
  return request;
}

scoped_refptr<ResourceLoader> ResourceLoader::Start(
    CefRefPtr<CefRequestHandler> handler,
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<ResourceLoadDelegate> delegate) {
  DCHECK(request && delegate);
  scoped_refptr<LoaderImpl> loader =
      new LoaderImpl(handler, browser, frame, request, delegate);
  // The task's reference keeps the loader alive if the caller drops the result. When posting
  // fails, Begin has not run and no handler has been called.
  if (!PostOnceTask(TID_IO, [loader] { loader->Begin(); }))
    return nullptr;
  return loader;
}

}  // namespace cef_internal
