// Contract of the page loader's pipeline: the order of the request handler,
// the resource manager and the scheme factories, the handler's synchronous
// and asynchronous forms, redirects, failures and cancellation.

#include "src/net/resource_loader.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "include/cef_frame.h"
#include "include/cef_scheme.h"
#include "include/test/cef_test_scheme.h"
#include "include/wrapper/cef_resource_manager.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "src/common/scheme_registry.h"
#include "tests/resource_test_util.h"

namespace {

using cef_internal::ResourceLoader;
using resource_test::EventLog;
using resource_test::WaitFor;

// Runs `f` on a thread of its own, as handlers that answer later do.
void Later(std::function<void()> f) {
  // Detached, so nobody joins the thread: whatever `f` needs must be captured by value. The
  // callers capture a CefRefPtr, which keeps the callback alive until the thread has used it.
  std::thread(std::move(f)).detach();
}

// A resource handler whose every step is scripted; it logs its calls.
class ScriptedHandler : public CefResourceHandler {
 public:
  // How ProcessRequest answers. kSync continues inside the call, kAsync continues from another
  // thread, kCancel accepts the request and then cancels it from another thread, and kRefuse
  // returns false without touching the callback.
  enum class Process { kSync, kAsync, kCancel, kRefuse };

  // Each element of `chunks` answers one data read, so the vector sets both the body and how it is
  // split. An empty vector gives an empty body.
  ScriptedHandler(EventLog* log, std::vector<std::string> chunks)
      : log_(log), chunks_(std::move(chunks)) {}

  Process process = Process::kSync;
  // When true, each chunk takes two reads: the first reports no bytes yet and the second delivers.
  bool async_reads = false;
  int status = 200;
  std::string status_text = "OK";
  std::string mime_type = "text/html";
  // -1 means that the length is not known and the body ends when ReadResponse returns false. A
  // value of 0 or more limits the body: 3 with the chunks "ab", "cd", "ef" gives "abc".
  int64 length = -1;
  // When not empty, the loader follows this URL and the body of this handler is not delivered.
  std::string redirect;

  // A true result means that the answer comes through `callback`, whether it has already been used
  // or will be used later. A false result ends the load with -3, as the "process refused" case
  // shows.
  bool ProcessRequest(CefRefPtr<CefRequest>,
                      CefRefPtr<CefCallback> callback) override {
    log_->Add("process");
    switch (process) {
      case Process::kSync:
        callback->Continue();
        return true;
      case Process::kAsync:
        Later([callback] { callback->Continue(); });
        return true;
      case Process::kCancel:
        Later([callback] { callback->Cancel(); });
        return true;
      case Process::kRefuse:
        return false;
    }
    // Every enumerator returns inside the switch; this line only gives the function a result on
    // the path after it.
    return false;
  }
  // Also called for a redirect, so "headers" is logged there too, just before "redirect:".
  void GetResponseHeaders(CefRefPtr<CefResponse> response,
                          int64& response_length,
                          CefString& redirect_url) override {
    log_->Add("headers");
    response->SetStatus(status);
    response->SetStatusText(status_text);
    response->SetMimeType(mime_type);
    CefResponse::HeaderMap headers = {{"X-Test", "yes"}};
    response->SetHeaderMap(headers);
    response_length = length;
    redirect_url = redirect;
  }
  // There are three outcomes: false is the end of the body, true with bytes_read above 0 delivers
  // data, and true with bytes_read 0 tells the loader to wait for `callback`.
  bool ReadResponse(void* data_out,
                    int bytes_to_read,
                    int& bytes_read,
                    CefRefPtr<CefCallback> callback) override {
    // Set before any return, so the end and the wait both report zero bytes and not a value left
    // from the previous read.
    bytes_read = 0;
    // Tested before the asynchronous branch, so the end is reported at once even with async_reads,
    // and a handler without chunks ends on its first read.
    if (next_ == chunks_.size())
      return false;
    // `ready_` alternates between the two reads of a chunk. For "ab", the first read sets it and
    // returns 0 bytes, Continue brings the second read, and that one clears it and copies "ab".
    // Three chunks thus take six reads, plus a seventh that returns false.
    if (async_reads && !ready_) {
      // Data "arrives" later, on another thread.
      ready_ = true;
      Later([callback] { callback->Continue(); });
      return true;
    }
    ready_ = false;
    // One call uses up one chunk, whatever bytes_to_read is, so a chunk has to fit the loader's
    // buffer to arrive whole.
    const std::string& chunk = chunks_[next_++];
    bytes_read = std::min(bytes_to_read, static_cast<int>(chunk.size()));
    std::copy(chunk.begin(), chunk.begin() + bytes_read,
              static_cast<char*>(data_out));
    return true;
  }
  // Logged so that tests can place the cancel among the other events, as after a redirect or
  // ResourceLoader::Cancel.
  void Cancel() override { log_->Add("handler_cancel"); }

 private:
  // Not owned. The log belongs to the fixture and must outlive every handler that writes to it.
  EventLog* const log_;
  const std::vector<std::string> chunks_;
  size_t next_ = 0;
  // True between the read that answered "later" and the read that delivers the chunk.
  bool ready_ = false;

  IMPLEMENT_REFCOUNTING(ScriptedHandler);
};

// A request handler whose OnBeforeResourceLoad answer is scripted.
class ScriptedRequestHandler : public CefRequestHandler {
 public:
  // The async values return RV_CONTINUE_ASYNC and pass the verdict through the callback from
  // another thread. kAsyncDeny must end exactly as kCancel does, and the pipeline test expects the
  // same events for both.
  enum class BeforeLoad { kContinue, kCancel, kAsyncAllow, kAsyncDeny };

  explicit ScriptedRequestHandler(EventLog* log) : log_(log) {}

  BeforeLoad before_load = BeforeLoad::kContinue;
  // Handed out at most once, by the first GetResourceHandler call that gets past `manager`. It may
  // be empty, in which case the loader turns to the scheme factory.
  CefRefPtr<CefResourceHandler> handler;
  // When set, both calls go to it (as the launcher's handler does).
  scoped_refptr<CefResourceManager> manager;

  // Logs before forwarding, so "before_load" appears whether the manager or the script decides.
  ReturnValue OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefRequestCallback> callback) override {
    log_->Add("before_load");
    // With a manager set, `before_load` and `handler` have no effect: both calls return the
    // manager's answer.
    if (manager)
      return manager->OnBeforeResourceLoad(browser, frame, request, callback);
    switch (before_load) {
      case BeforeLoad::kContinue:
        return RV_CONTINUE;
      case BeforeLoad::kCancel:
        return RV_CANCEL;
      case BeforeLoad::kAsyncAllow:
        // The lambda holds its own reference to the callback, which keeps it usable after this
        // method has returned.
        Later([callback] { callback->Continue(true); });
        return RV_CONTINUE_ASYNC;
      case BeforeLoad::kAsyncDeny:
        Later([callback] { callback->Continue(false); });
        return RV_CONTINUE_ASYNC;
    }
    return RV_CANCEL;
  }
  // Logged on every ask, including one made by a factory with `ask_again`, which is how a test
  // sees the second ask.
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override {
    log_->Add("get_handler");
    if (manager)
      return manager->GetResourceHandler(browser, frame, request);
    // Moves the handler out, so a second call gets nothing. A handler carries its read position in
    // `next_` and cannot serve two loads.
    CefRefPtr<CefResourceHandler> result = handler;
    handler = nullptr;
    return result;
  }
  void OnResourceRedirect(CefRefPtr<CefBrowser>,
                          CefRefPtr<CefFrame>,
                          CefRefPtr<CefRequest>,
                          CefRefPtr<CefResponse>,
                          CefString& new_url) override {
    log_->Add("redirect:" + new_url.ToString());
  }
  // The entry reads status/bytes. In these tests 1 goes with a completed load, 3 with a refused or
  // cancelled one and 4 with one nobody serves, so "load_complete:1/11" is a success with 11 body
  // bytes.
  void OnResourceLoadComplete(CefRefPtr<CefBrowser>,
                              CefRefPtr<CefFrame>,
                              CefRefPtr<CefRequest>,
                              CefRefPtr<CefResponse>,
                              URLRequestStatus status,
                              int64 received) override {
    log_->Add("load_complete:" + std::to_string(status) + "/" +
              std::to_string(received));
  }

 private:
  EventLog* const log_;
  IMPLEMENT_REFCOUNTING(ScriptedRequestHandler);
};

// Hands out queued handlers (empty when none is left) and logs each call.
class ScriptedFactory : public CefSchemeHandlerFactory {
 public:
  // `name` prefixes the log entries, so a test with two factories can tell which one was asked.
  ScriptedFactory(EventLog* log, std::string name) : log_(log), name_(name) {}

  // Served front first, one for each Create call. A test must queue as many as the number of times
  // it expects this factory to serve.
  std::vector<CefRefPtr<CefResourceHandler>> handlers;
  // When set, asks the request handler again, as the launcher's factory
  // does.
  CefRefPtr<CefRequestHandler> ask_again;

  // The entry joins the factory's name and the scheme it was asked for, as in "versions:orvanti".
  // It is written before the choice of handler, so an ask that yields nothing is visible too.
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser> browser,
                                       CefRefPtr<CefFrame> frame,
                                       const CefString& scheme,
                                       CefRefPtr<CefRequest> request) override {
    log_->Add(name_ + ":" + scheme.ToString());
    // Takes precedence over the queue: with `ask_again` set, `handlers` is never looked at.
    if (ask_again)
      return ask_again->GetResourceHandler(browser, frame, request);
    if (handlers.empty())
      return nullptr;
    CefRefPtr<CefResourceHandler> handler = handlers.front();
    handlers.erase(handlers.begin());
    return handler;
  }

 private:
  EventLog* const log_;
  const std::string name_;
  IMPLEMENT_REFCOUNTING(ScriptedFactory);
};

// Logs what the loader reports and keeps the body.
class RecordingDelegate : public cef_internal::ResourceLoadDelegate {
 public:
  explicit RecordingDelegate(EventLog* log) : log_(log) {}

  // The URL and the headers are stored and not logged, so the expected event lists stay short and
  // the tests compare those two separately.
  void OnResponseStarted(const std::string& final_url,
                         int status,
                         const std::string& status_text,
                         const std::string& mime_type,
                         const CefResponse::HeaderMap& headers,
                         int64 content_length) override {
    // The loader has to report on the IO thread. The plain members below depend on it, as they are
    // written without a lock.
    EXPECT_TRUE(CefCurrentlyOn(TID_IO));
    this->final_url = final_url;
    this->headers = headers;
    log_->Add("started:" + std::to_string(status) + " " + status_text + " " +
              mime_type + " " + std::to_string(content_length));
  }
  void OnResponseData(const void* data, size_t size) override {
    EXPECT_TRUE(CefCurrentlyOn(TID_IO));
    // The loader must not report empty data; a read that yields 0 bytes means waiting and not an
    // empty piece.
    EXPECT_NE(0u, size);
    body.append(static_cast<const char*>(data), size);
    // Counted after the append, so a test that sees `chunks` above 0 knows that the first piece is
    // already in `body`.
    ++chunks;
  }
  // `done` is set last because it releases the waiting test, which then reads the log. Set
  // earlier, the test could miss the "complete" entry.
  void OnComplete() override {
    log_->Add("complete");
    done = true;
  }
  // Same order as in OnComplete: the entry first, then the flag. Failure sets `done` as well, so a
  // wait ends on either outcome.
  void OnFailed(int error_code) override {
    log_->Add("failed:" + std::to_string(error_code));
    done = true;
  }

  // Written on IO without a lock. Tests read these fields only after waiting for `done` or
  // `chunks` and flushing IO.
  std::string final_url;
  CefResponse::HeaderMap headers;
  std::string body;
  // Atomic because the test thread polls it while IO may still be delivering data.
  std::atomic<int> chunks{0};
  std::atomic<bool> done{false};

 private:
  EventLog* const log_;
  IMPLEMENT_REFCOUNTING(RecordingDelegate);
};

// Custom schemes and scheme factories are process-wide, so the fixture resets both around each
// test.
class ResourceLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first, so the registration below starts from an empty list, whatever ran
    // before.
    cef_test::ResetCustomSchemes();
    // The `true` registers the scheme as standard, so its URLs have a host and a path. Host
    // matching and the canonical URLs in these tests need that.
    cef_internal::CreateSchemeRegistrar()->AddCustomScheme("orvanti", true,
                                                           false, false);
    CefClearSchemeHandlerFactories();
  }
  // The factories go first because they hold handlers that point to `log_`. The flush then lets
  // work queued on IO finish while the log still exists.
  void TearDown() override {
    CefClearSchemeHandlerFactories();
    cef_test::FlushThread(TID_IO);
    cef_test::ResetCustomSchemes();
  }

  // The default body is "hello " and "world", 11 bytes in two reads; that is where the 11 in
  // "load_complete:1/11" comes from.
  CefRefPtr<ScriptedHandler> NewHandler(std::vector<std::string> chunks = {
                                            "hello ", "world"}) {
    return new ScriptedHandler(&log_, std::move(chunks));
  }

  // Loads `url` through `handler` (may be empty) and waits for the end.
  CefRefPtr<RecordingDelegate> Load(CefRefPtr<CefRequestHandler> handler,
                                    const std::string& url) {
    CefRefPtr<RecordingDelegate> delegate = new RecordingDelegate(&log_);
    CefRefPtr<CefRequest> request = cef_internal::CreateResourceRequest(
        url, "GET", CefRequest::HeaderMap());
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The check below therefore returns by hand, before a null request reaches Start.
    EXPECT_TRUE(request);
    if (!request)
      return delegate;
    scoped_refptr<ResourceLoader> loader =
        ResourceLoader::Start(handler, nullptr, nullptr, request, delegate);
    EXPECT_TRUE(loader);
    // Ends on success and on failure alike, since the delegate sets `done` for both.
    EXPECT_TRUE(WaitFor([&] { return delegate->done.load(); }));
    // `done` is set from inside a task on IO that may still be running. The flush waits for it, so
    // the caller compares a finished log.
    EXPECT_TRUE(cef_test::FlushThread(TID_IO));
    return delegate;
  }

  cef_test::ScopedBrowserThreads threads_;
  // Declared after `threads_` and so destroyed before it. The threads still exist at that moment,
  // which is why TearDown has to drain IO first.
  EventLog log_;
};

// Each case compares the whole log, so an extra, missing or misplaced call fails. In the two
// refusal cases both the request handler and the factory could serve, which shows that the refusal
// itself stops the load.
TEST_F(ResourceLoaderTest, PipelineOrderAndOutcomes) {
  typedef ScriptedRequestHandler::BeforeLoad BeforeLoad;
  struct Case {
    const char* name;
    bool with_request_handler;
    BeforeLoad before_load;
    bool request_handler_serves;
    bool factory_serves;
    // The exact log. Its last entry also tells the loop whether a body is expected.
    std::vector<std::string> events;
  } cases[] = {
      {"factory only",
       false,
       BeforeLoad::kContinue,
       false,
       true,
       {"factory:orvanti", "process", "headers", "started:200 OK text/html -1",
        "complete"}},
      {"request handler serves; factory not asked",
       true,
       BeforeLoad::kContinue,
       true,
       true,
       {"before_load", "get_handler", "process", "headers",
        "started:200 OK text/html -1", "load_complete:1/11", "complete"}},
      {"asynchronous allow, then the factory",
       true,
       BeforeLoad::kAsyncAllow,
       false,
       true,
       {"before_load", "get_handler", "factory:orvanti", "process", "headers",
        "started:200 OK text/html -1", "load_complete:1/11", "complete"}},
      {"asynchronous refusal",
       true,
       BeforeLoad::kAsyncDeny,
       true,
       true,
       {"before_load", "load_complete:3/0", "failed:-3"}},
      {"RV_CANCEL",
       true,
       BeforeLoad::kCancel,
       true,
       true,
       {"before_load", "load_complete:3/0", "failed:-3"}},
      {"nobody serves",
       true,
       BeforeLoad::kContinue,
       false,
       false,
       {"before_load", "get_handler", "factory:orvanti", "load_complete:4/0",
        "failed:-302"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // Registering again for the same scheme and host replaces the factory of the previous case, so
    // no queued handler carries over.
    CefRefPtr<ScriptedFactory> factory = new ScriptedFactory(&log_, "factory");
    // The factory is registered even when it has nothing to serve. "nobody serves" therefore logs
    // "factory:orvanti" before it fails with -302.
    if (c.factory_serves)
      factory->handlers.push_back(NewHandler());
    CefRegisterSchemeHandlerFactory("orvanti", "", factory);
    // Stays null in "factory only", which is why that case has no "before_load", "get_handler" or
    // "load_complete" entry.
    CefRefPtr<ScriptedRequestHandler> handler;
    if (c.with_request_handler) {
      handler = new ScriptedRequestHandler(&log_);
      handler->before_load = c.before_load;
      if (c.request_handler_serves)
        handler->handler = NewHandler();
    }
    CefRefPtr<RecordingDelegate> delegate =
        Load(handler, "orvanti://launcher/launcher.html");
    EXPECT_EQ(c.events, log_.Get());
    // Derived from the expected events and not from the result, so a load that ends the wrong way
    // also fails the body check.
    bool served = c.events.back() == "complete";
    EXPECT_EQ(served ? "hello world" : "", delegate->body);
    if (served) {
      EXPECT_EQ("orvanti://launcher/launcher.html", delegate->final_url);
      EXPECT_EQ("yes", delegate->headers.find("X-Test")->second.ToString());
    }
  }
}

// SetUp has registered the scheme, but no factory is set for it and there is no request handler.
// The load finds no handler, and the delegate's failure is the only event.
TEST_F(ResourceLoaderTest, UnregisteredSchemeFails) {
  Load(nullptr, "orvanti://launcher/");
  EXPECT_EQ(std::vector<std::string>{"failed:-302"}, log_.Get());
}

// An empty host in the registration stands for every host. Only `versions` has a handler, so the
// load completes only if the more specific factory is chosen.
TEST_F(ResourceLoaderTest, FactoryForTheHostWinsOverEveryHost) {
  CefRefPtr<ScriptedFactory> every_host = new ScriptedFactory(&log_, "every");
  CefRefPtr<ScriptedFactory> versions = new ScriptedFactory(&log_, "versions");
  versions->handlers.push_back(NewHandler());
  CefRegisterSchemeHandlerFactory("orvanti", "", every_host);
  CefRegisterSchemeHandlerFactory("orvanti", "versions", versions);
  // The upper-case host must still match "versions", so the URL has to be canonical before the
  // factory is looked up.
  Load(nullptr, "orvanti://VERSIONS/installed/");
  // The first entry names the factory asked first. Had the general one been tried before, this
  // would be "every:orvanti".
  EXPECT_EQ("versions:orvanti", log_.Get().front());
  EXPECT_EQ("complete", log_.Get().back());
}

// Compares only the body and the last event, because the same result is wanted however the handler
// spreads its answer over calls and threads.
TEST_F(ResourceLoaderTest, HandlerForms) {
  typedef ScriptedHandler::Process Process;
  struct Case {
    const char* name;
    Process process;
    bool async_reads;
    // A length of 3 must cut "ab", "cd" to "abc" and never deliver "ef"; 0 must give an empty body
    // although a chunk is waiting; -1 reads to the end.
    int64 length;
    std::vector<std::string> chunks;
    std::string body;
    std::string outcome;
  } cases[] = {
      {"synchronous",
       Process::kSync,
       false,
       -1,
       {"ab", "cd"},
       "abcd",
       "complete"},
      {"asynchronous process and reads",
       Process::kAsync,
       true,
       -1,
       {"ab", "cd", "ef"},
       "abcdef",
       "complete"},
      {"known length stops reading",
       Process::kSync,
       false,
       3,
       {"ab", "cd", "ef"},
       "abc",
       "complete"},
      {"zero length reads nothing",
       Process::kSync,
       false,
       0,
       {"ab"},
       "",
       "complete"},
      {"empty body", Process::kSync, false, -1, {}, "", "complete"},
      {"process refused", Process::kRefuse, false, -1, {"ab"}, "", "failed:-3"},
      {"process cancelled",
       Process::kCancel,
       false,
       -1,
       {"ab"},
       "",
       "failed:-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.Clear();
    // Copies the case's chunks; the handler keeps its own vector, which it may use from IO.
    CefRefPtr<ScriptedHandler> resource = NewHandler(c.chunks);
    resource->process = c.process;
    resource->async_reads = c.async_reads;
    resource->length = c.length;
    CefRefPtr<ScriptedFactory> factory = new ScriptedFactory(&log_, "factory");
    factory->handlers.push_back(resource);
    CefRegisterSchemeHandlerFactory("orvanti", "", factory);
    CefRefPtr<RecordingDelegate> delegate =
        Load(nullptr, "orvanti://launcher/a");
    EXPECT_EQ(c.body, delegate->body);
    EXPECT_EQ(c.outcome, log_.Get().back());
  }
}

// A handler may leave the status at 0 and its text empty. The loader then reports "200 OK" and
// still passes on the handler's own MIME type.
TEST_F(ResourceLoaderTest, UnsetStatusAnswers200) {
  CefRefPtr<ScriptedHandler> resource = NewHandler({"x"});
  resource->status = 0;
  resource->status_text = "";
  resource->mime_type = "text/css";
  CefRefPtr<ScriptedFactory> factory = new ScriptedFactory(&log_, "factory");
  factory->handlers.push_back(resource);
  CefRegisterSchemeHandlerFactory("orvanti", "", factory);
  Load(nullptr, "orvanti://launcher/a.css");
  std::vector<std::string> events = log_.Get();
  // Searches for the one entry of interest, so the test does not depend on the events around it.
  EXPECT_NE(events.end(), std::find(events.begin(), events.end(),
                                    "started:200 OK text/css -1"));
}

// The target is served by a second factory, so the log shows that every step, before_load
// included, runs again for the new URL.
TEST_F(ResourceLoaderTest, RedirectsRunThePipelineAgain) {
  CefRefPtr<ScriptedHandler> first = NewHandler();
  // Has an upper-case scheme and host, a "." segment and a fragment, all of which must be gone
  // from the final URL.
  first->redirect = "ORVANTI://Other/./x#frag";
  CefRefPtr<ScriptedFactory> every_host = new ScriptedFactory(&log_, "every");
  every_host->handlers.push_back(first);
  CefRefPtr<ScriptedFactory> other = new ScriptedFactory(&log_, "other");
  other->handlers.push_back(NewHandler({"moved"}));
  CefRegisterSchemeHandlerFactory("orvanti", "", every_host);
  CefRegisterSchemeHandlerFactory("orvanti", "other", other);
  CefRefPtr<ScriptedRequestHandler> handler = new ScriptedRequestHandler(&log_);
  CefRefPtr<RecordingDelegate> delegate =
      Load(handler, "orvanti://launcher/start");
  // The first handler is cancelled after the redirect and before the second pass begins. There is
  // one "load_complete" for the whole chain, and its 5 counts only "moved".
  std::vector<std::string> expected = {"before_load",
                                       "get_handler",
                                       "every:orvanti",
                                       "process",
                                       "headers",
                                       "redirect:ORVANTI://Other/./x#frag",
                                       "handler_cancel",
                                       "before_load",
                                       "get_handler",
                                       "other:orvanti",
                                       "process",
                                       "headers",
                                       "started:200 OK text/html -1",
                                       "load_complete:1/5",
                                       "complete"};
  EXPECT_EQ(expected, log_.Get());
  EXPECT_EQ("orvanti://other/x", delegate->final_url);
  EXPECT_EQ("moved", delegate->body);
}

// The loop must be ended by the loader's own limit and not by a lack of handlers.
TEST_F(ResourceLoaderTest, EndlessRedirectsFail) {
  CefRefPtr<ScriptedFactory> factory = new ScriptedFactory(&log_, "factory");
  // Each hop uses up one queued handler. The 30 must exceed the redirect limit; if the queue ran
  // dry first, the load would end with -302 and not -310.
  for (int i = 0; i < 30; ++i) {
    CefRefPtr<ScriptedHandler> loop = NewHandler();
    loop->redirect = "orvanti://launcher/again";
    factory->handlers.push_back(loop);
  }
  CefRegisterSchemeHandlerFactory("orvanti", "", factory);
  Load(nullptr, "orvanti://launcher/again");
  EXPECT_EQ("failed:-310", log_.Get().back());
}

TEST_F(ResourceLoaderTest, CancelStopsTheHandlerAndSilencesTheDelegate) {
  // The handler's second read never comes back until after the cancel.
  class StallingHandler : public ScriptedHandler {
   public:
    // `stalled` points to a variable of the test and receives the callback of the read that is
    // left open.
    StallingHandler(EventLog* log, CefRefPtr<CefCallback>* stalled)
        : ScriptedHandler(log, {"first"}), stalled_(stalled) {}
    bool ReadResponse(void* data_out,
                      int bytes_to_read,
                      int& bytes_read,
                      CefRefPtr<CefCallback> callback) override {
      // The first read delivers "first" through the base class; from the second on, the read is
      // left waiting.
      if (reads_++ == 0) {
        return ScriptedHandler::ReadResponse(data_out, bytes_to_read,
                                             bytes_read, callback);
      }
      bytes_read = 0;
      *stalled_ = callback;
      // True with 0 bytes means "wait", so the load stays open until someone uses the stored
      // callback or cancels.
      return true;
    }

   private:
    CefRefPtr<CefCallback>* stalled_;
    int reads_ = 0;
  };
  CefRefPtr<CefCallback> stalled;
  CefRefPtr<ScriptedFactory> factory = new ScriptedFactory(&log_, "factory");
  factory->handlers.push_back(new StallingHandler(&log_, &stalled));
  CefRegisterSchemeHandlerFactory("orvanti", "", factory);
  CefRefPtr<ScriptedRequestHandler> handler = new ScriptedRequestHandler(&log_);
  CefRefPtr<RecordingDelegate> delegate = new RecordingDelegate(&log_);
  scoped_refptr<ResourceLoader> loader = ResourceLoader::Start(
      handler, nullptr, nullptr,
      cef_internal::CreateResourceRequest("orvanti://launcher/", "GET", {}),
      delegate);
  // Waits for data and not for `done`, which this load never sets.
  ASSERT_TRUE(WaitFor([&] { return delegate->chunks > 0; }));
  // The chunk is seen before the second read is certain to have happened. The flush lets IO get
  // there, so that `stalled` is set and can be read from this thread.
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  ASSERT_TRUE(stalled);
  EXPECT_EQ("first", delegate->body);
  loader->Cancel();
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  // A late answer of the handler is ignored.
  stalled->Continue();
  // Drops the test's reference once the late answer has been given.
  stalled = nullptr;
  // A second cancel must add nothing. If it reported again, the last two events below would no
  // longer be the single pair.
  loader->Cancel();
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  std::vector<std::string> events = log_.Get();
  // Guards the index below: `size() - 2` is unsigned and would wrap around with fewer than two
  // events.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ("handler_cancel", events[events.size() - 2]);
  // Status 3 with 5 bytes, the length of "first": data delivered before the cancel is still
  // counted.
  EXPECT_EQ("load_complete:3/5", events.back());
  // After Cancel the delegate hears nothing more, neither OnComplete nor OnFailed. The end is
  // reported only to the request handler.
  EXPECT_FALSE(delegate->done);
}

// Shows that Start only queues the load: a cancel that arrives before IO gets to it prevents every
// question to the request handler and the factory.
TEST_F(ResourceLoaderTest, CancelBeforeTheLoadStartsAsksNobody) {
  CefRefPtr<ScriptedFactory> factory = new ScriptedFactory(&log_, "factory");
  factory->handlers.push_back(NewHandler());
  CefRegisterSchemeHandlerFactory("orvanti", "", factory);
  CefRefPtr<RecordingDelegate> delegate = new RecordingDelegate(&log_);
  // IO is held until both the start and the cancel have been posted.
  std::promise<void> release;
  // Shared, because the lambda below goes into a task that may be copied, and a plain future can
  // only be moved.
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(
      cef_internal::PostOnceTask(TID_IO, [released] { released.wait(); }));
  scoped_refptr<ResourceLoader> loader = ResourceLoader::Start(
      new ScriptedRequestHandler(&log_), nullptr, nullptr,
      cef_internal::CreateResourceRequest("orvanti://launcher/", "GET", {}),
      delegate);
  loader->Cancel();
  // Must come after both calls above. Released earlier, IO could start the load before the cancel
  // and log "before_load".
  release.set_value();
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  // The request handler is told of the end although it was never asked anything, with 0 bytes
  // received.
  EXPECT_EQ(std::vector<std::string>{"load_complete:3/0"}, log_.Get());
  EXPECT_FALSE(delegate->done);
}

TEST_F(ResourceLoaderTest, ServedThroughTheResourceManager) {
  // As the launcher wires it: the request handler forwards to the manager,
  // and the scheme's factory asks the request handler again.
  class PrefixProvider : public CefResourceManager::Provider {
   public:
    // True takes the request and promises an answer; false passes it to the next provider.
    bool OnRequest(
        scoped_refptr<CefResourceManager::Request> request) override {
      // The load asks for "page.html?x=1#top", and this comparison holds because providers see the
      // URL without query and fragment.
      if (request->url() != "orvanti://launcher/page.html")
        return false;
      std::string body = "<p>page</p>";
      // Answers inside the call. The MIME type comes from the manager's resolver, which gives
      // "text/html" for ".html".
      request->Continue(new CefStreamResourceHandler(
          request->mime_type_resolver().Run(request->url()),
          CefStreamReader::CreateForData(&body[0], body.size())));
      return true;
    }
  };
  CefRefPtr<ScriptedRequestHandler> handler = new ScriptedRequestHandler(&log_);
  handler->manager = new CefResourceManager();
  handler->manager->AddProvider(new PrefixProvider(), 50, "prefix");
  CefRefPtr<ScriptedFactory> factory = new ScriptedFactory(&log_, "factory");
  // The factory now forwards to the request handler and through it to the manager, so a load that
  // finds nothing asks the manager twice.
  factory->ask_again = handler;
  CefRegisterSchemeHandlerFactory("orvanti", "", factory);

  CefRefPtr<RecordingDelegate> served =
      Load(handler, "orvanti://launcher/page.html?x=1#top");
  EXPECT_EQ("<p>page</p>", served->body);
  // The query survives in the final URL though the provider never saw it; the fragment does not.
  EXPECT_EQ("orvanti://launcher/page.html?x=1", served->final_url);
  // There is no "process" or "headers" entry because the stream handler does not log. The factory
  // is not asked, and 11 is the length of "<p>page</p>".
  std::vector<std::string> expected = {"before_load", "get_handler",
                                       "started:200 OK text/html -1",
                                       "load_complete:1/11", "complete"};
  EXPECT_EQ(expected, log_.Get());

  // A URL no provider serves fails through the factory's second ask.
  log_.Clear();
  Load(handler, "orvanti://launcher/missing.html");
  // The first "get_handler" is the loader's own ask, the second comes through the factory. Both
  // find nothing, so the load fails with -302.
  expected = {"before_load", "get_handler",       "factory:orvanti",
              "get_handler", "load_complete:4/0", "failed:-302"};
  EXPECT_EQ(expected, log_.Get());
  // Releases the manager while the browser threads still run; the flush in TearDown then covers
  // its deletion on IO.
  handler->manager = nullptr;
}

// Covers what CreateResourceRequest does before any loading: it cleans the URL, fills in the
// method, gives out the identifier and returns null for a URL it cannot use.
TEST_F(ResourceLoaderTest, RequestsAreCanonicalAndUnique) {
  CefRefPtr<CefRequest> a = cef_internal::CreateResourceRequest(
      "ORVANTI://Launcher/a b/../c.html?q=1#frag", "", {{"X-A", "1"}});
  ASSERT_TRUE(a);
  // Scheme and host become lower case, "a b/.." cancels out, the query stays and the fragment
  // goes.
  EXPECT_EQ("orvanti://launcher/c.html?q=1", a->GetURL().ToString());
  // An empty method becomes GET.
  EXPECT_EQ("GET", a->GetMethod().ToString());
  CefRequest::HeaderMap headers;
  a->GetHeaderMap(headers);
  // Only the header that was passed in; nothing is added by default.
  EXPECT_EQ(1u, headers.size());
  CefRefPtr<CefRequest> b =
      cef_internal::CreateResourceRequest("orvanti://launcher/", "POST", {});
  EXPECT_EQ("POST", b->GetMethod().ToString());
  // Requests need distinct, non-zero identifiers because the resource manager keeps handlers by
  // them.
  EXPECT_NE(a->GetIdentifier(), b->GetIdentifier());
  EXPECT_NE(0u, a->GetIdentifier());
  // A standard scheme without a host is refused, as is an empty URL; the result is a null request.
  EXPECT_FALSE(cef_internal::CreateResourceRequest("orvanti://", "GET", {}));
  EXPECT_FALSE(cef_internal::CreateResourceRequest("", "GET", {}));
  // Other schemes pass unchanged.
  EXPECT_EQ("data:text/plain,A",
            cef_internal::CreateResourceRequest("data:text/plain,A", "", {})
                ->GetURL()
                .ToString());
  EXPECT_EQ("ERR_UNKNOWN_URL_SCHEME", cef_internal::LoadErrorName(-302));
  EXPECT_EQ("ERR_ABORTED", cef_internal::LoadErrorName(-3));
}

}  // namespace
