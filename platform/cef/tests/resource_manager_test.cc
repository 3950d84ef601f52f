// Contract of CefResourceManager: provider order, how requests move between
// providers, the kept handlers, the URL and MIME rules, and deletion on IO.

#include "include/wrapper/cef_resource_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "include/cef_frame.h"
#include "include/test/cef_test_scheme.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "src/common/scheme_registry.h"
#include "tests/resource_test_util.h"

namespace {

using resource_test::EventLog;
using resource_test::RecordingRequestCallback;
using resource_test::RunOnIO;
using resource_test::WaitFor;
typedef CefResourceManager::Request Request;

// A provider whose answer is a function; it logs its name when asked, and
// "~name" (with "@io" when on the IO thread) when deleted.
class TestProvider : public CefResourceManager::Provider {
 public:
  // Returns what OnRequest returns: true when the provider takes the request, even if it answers
  // later, and false when it declines.
  typedef std::function<bool(scoped_refptr<Request>)> Behaviour;

  TestProvider(const std::string& name, EventLog* log, Behaviour behaviour)
      : name_(name), log_(log), behaviour_(std::move(behaviour)) {}
  // Records which thread deletes the provider, so "~a@io" in the log proves a deletion on IO.
  ~TestProvider() override {
    log_->Add("~" + name_ + (CefCurrentlyOn(TID_IO) ? "@io" : ""));
  }

  // Logs before it acts, so the log gives the order of asking even when a behaviour answers at
  // once and the next provider is asked.
  bool OnRequest(scoped_refptr<Request> request) override {
    log_->Add(name_);
    // An empty behaviour declines; calling an empty std::function would throw.
    return behaviour_ ? behaviour_(request) : false;
  }
  void OnRequestCanceled(scoped_refptr<Request>) override {
    log_->Add("canceled:" + name_);
  }

 private:
  const std::string name_;
  EventLog* const log_;
  const Behaviour behaviour_;
};

// Never serves anything. The tests only compare its address, to see which handler the manager kept
// for a request.
class TestHandler : public CefResourceHandler {
 public:
  bool ProcessRequest(CefRefPtr<CefRequest>, CefRefPtr<CefCallback>) override {
    return false;
  }
  void GetResponseHeaders(CefRefPtr<CefResponse>, int64&, CefString&) override {
  }
  bool ReadResponse(void*, int, int&, CefRefPtr<CefCallback>) override {
    return false;
  }
  void Cancel() override {}

 private:
  IMPLEMENT_REFCOUNTING(TestHandler);
};

bool Decline(scoped_refptr<Request>) {
  return false;
}

class ResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cef_test::ResetCustomSchemes();
    cef_internal::CreateSchemeRegistrar()->AddCustomScheme("orvanti", true,
                                                           false, false);
    manager_ = new CefResourceManager();
  }
  // Releasing the manager starts its deletion on IO, where the providers write to `log_`. The
  // flush waits for that, as the log is destroyed with the fixture soon after.
  void TearDown() override {
    manager_ = nullptr;
    cef_test::FlushThread(TID_IO);
    cef_test::ResetCustomSchemes();
  }

  // The name doubles as the identifier unless one is given. Providers that share an identifier are
  // removed together.
  void Add(const std::string& name,
           int order,
           TestProvider::Behaviour behaviour = Decline,
           const std::string& identifier = std::string()) {
    manager_->AddProvider(new TestProvider(name, &log_, std::move(behaviour)),
                          order, identifier.empty() ? name : identifier);
  }

  // Starts a load of `url` on IO and returns its request and callback.
  struct Load {
    // Kept because TakeHandler must pass the same request: the manager finds the handler by the
    // request's identifier.
    CefRefPtr<CefRequest> request;
    CefRefPtr<RecordingRequestCallback> callback;
    // Starts as a refusal, so a load that never reached the manager cannot pass for one that
    // continued.
    cef_return_value_t result = RV_CANCEL;
  };
  Load StartLoad(const std::string& url) {
    Load load;
    load.request = CefRequest::Create();
    load.request->SetURL(url);
    load.callback = new RecordingRequestCallback();
    // Captures by reference, which works only because RunOnIO returns after the lambda has run.
    // Tests also rely on this to see the result and any request held by a provider right after
    // StartLoad.
    RunOnIO([&] {
      load.result = manager_->OnBeforeResourceLoad(nullptr, nullptr,
                                                   load.request, load.callback);
    });
    return load;
  }
  // Only for loads that returned RV_CONTINUE_ASYNC; with RV_CONTINUE the callback is never used
  // and this wait would fail.
  bool Answered(const Load& load) {
    return WaitFor([&] { return load.callback->answers > 0; });
  }
  // Taking removes the handler from the manager, so a second call for the same load returns null.
  CefRefPtr<CefResourceHandler> TakeHandler(const Load& load) {
    CefRefPtr<CefResourceHandler> handler;
    RunOnIO([&] {
      handler = manager_->GetResourceHandler(nullptr, nullptr, load.request);
    });
    return handler;
  }
  // Leaves out the "~" entries, since deletions are not part of the order of asking. The
  // "canceled:" entries stay in.
  std::vector<std::string> Asked() {
    std::vector<std::string> asked;
    for (const std::string& event : log_.Get()) {
      if (event[0] != '~')
        asked.push_back(event);
    }
    return asked;
  }

  cef_test::ScopedBrowserThreads threads_;
  EventLog log_;
  scoped_refptr<CefResourceManager> manager_;
};

// Lower orders come first and negative ones are allowed; equal orders keep the order of addition.
// With a=60, b=50, c=50 and d=10, the manager asks d, b, c, a.
TEST_F(ResourceManagerTest, ProvidersAreAskedByOrderThenByAddition) {
  struct Case {
    std::vector<std::pair<std::string, int>> added;
    std::vector<std::string> asked;
  } cases[] = {
      {{{"local_launcher_ui", 50}, {"installed_versions", 50}},
       {"local_launcher_ui", "installed_versions"}},
      {{{"a", 60}, {"b", 50}, {"c", 50}, {"d", 10}}, {"d", "b", "c", "a"}},
      {{{"x", 0}, {"y", -5}, {"z", 0}, {"w", -5}}, {"y", "w", "x", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked.front());
    // Gives each case a new manager without the providers of the last one.
    TearDown();
    SetUp();
    // Has to follow TearDown, whose deletions add "~name" entries to the log.
    log_.Clear();
    for (const auto& provider : c.added)
      Add(provider.first, provider.second);
    Load load = StartLoad("orvanti://launcher/launcher.html");
    // Having a provider makes the answer asynchronous, even if every provider declines at once.
    EXPECT_EQ(RV_CONTINUE_ASYNC, load.result);
    ASSERT_TRUE(Answered(load));
    // Every provider declined: the load goes on without a handler.
    EXPECT_TRUE(load.callback->allowed);
    EXPECT_EQ(1, load.callback->answers);
    EXPECT_EQ(c.asked, Asked());
    EXPECT_FALSE(TakeHandler(load));
  }
}

// Without providers the manager answers with the return value alone and must not use the callback
// as well.
TEST_F(ResourceManagerTest, NoProvidersContinuesAtOnce) {
  Load load = StartLoad("orvanti://launcher/");
  EXPECT_EQ(RV_CONTINUE, load.result);
  // Gives an unwanted answer on IO the time to arrive before the count is checked.
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(0, load.callback->answers);
  EXPECT_FALSE(TakeHandler(load));

  // After the last provider is removed the manager is empty again.
  Add("a", 1);
  manager_->RemoveAllProviders();
  EXPECT_EQ(RV_CONTINUE, StartLoad("orvanti://launcher/").result);
}

// The first two providers share an identifier, so the removal between them must hit only the one
// added before it.
TEST_F(ResourceManagerTest, AdditionsAndRemovalsApplyInCallOrder) {
  // Calls from the UI thread and from IO interleave as made.
  Add("first", 50, Decline, "same");
  manager_->RemoveProviders("same");
  Add("second", 50, Decline, "same");
  RunOnIO([&] { Add("third", 50); });
  std::thread other([&] { Add("fourth", 50); });
  // Joined before the load starts, so "fourth" has certainly been added by then; its place after
  // "third" follows from the order of the calls.
  other.join();
  Load load = StartLoad("orvanti://launcher/");
  ASSERT_TRUE(Answered(load));
  EXPECT_EQ((std::vector<std::string>{"second", "third", "fourth"}), Asked());
  // The removed provider was deleted on IO.
  EXPECT_EQ("~first@io", log_.Get().front());
}

// Continue with null means "not mine, ask the next one", while Continue with a handler ends the
// search. Both come from foreign threads here.
TEST_F(ResourceManagerTest, ContinueWithNullMovesOnFromAnyThread) {
  CefRefPtr<CefResourceHandler> handler = new TestHandler();
  std::vector<std::thread> threads;
  Add("passes_later", 50, [&](scoped_refptr<Request> request) {
    // The copied reference keeps the request alive on the new thread after the provider has
    // returned.
    threads.emplace_back([request] { request->Continue(nullptr); });
    return true;
  });
  Add("serves", 50, [&](scoped_refptr<Request> request) {
    threads.emplace_back([request, handler] { request->Continue(handler); });
    return true;
  });
  Add("never_asked", 50);
  Load load = StartLoad("orvanti://launcher/a.html");
  // An answer requires that both providers have been asked, so after this wait `threads` no longer
  // grows and can be joined.
  ASSERT_TRUE(Answered(load));
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_TRUE(load.callback->allowed);
  EXPECT_EQ((std::vector<std::string>{"passes_later", "serves"}), Asked());
  // The handler is kept for the request, and forgotten once taken.
  EXPECT_EQ(handler.get(), TakeHandler(load).get());
  EXPECT_FALSE(TakeHandler(load));
}

// Two loads are open at once and answered in reverse, so a manager that kept only the latest
// handler, or matched them by order, would mix them up.
TEST_F(ResourceManagerTest, HandlersAreKeptPerRequestIdentifier) {
  std::vector<scoped_refptr<Request>> held;
  Add("holds", 50, [&](scoped_refptr<Request> request) {
    held.push_back(request);
    return true;
  });
  Load first = StartLoad("orvanti://launcher/1");
  Load second = StartLoad("orvanti://launcher/2");
  // Needs no wait: the first provider is asked within OnBeforeResourceLoad, which StartLoad has
  // already run to its end.
  ASSERT_EQ(2u, held.size());
  CefRefPtr<CefResourceHandler> handler1 = new TestHandler();
  CefRefPtr<CefResourceHandler> handler2 = new TestHandler();
  // Answered in the reverse order, and twice: only the first answer counts.
  held[1]->Continue(handler2);
  held[0]->Continue(handler1);
  // The request is already answered, so this handler and the Stop below must change nothing.
  held[0]->Continue(handler2);
  held[0]->Stop();
  ASSERT_TRUE(Answered(first));
  ASSERT_TRUE(Answered(second));
  // Lets the ignored answers pass through IO before the count is taken.
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(1, first.callback->answers);
  // The request was answered from the test thread, but the manager calls back on IO.
  EXPECT_TRUE(first.callback->on_io);
  EXPECT_EQ(handler2.get(), TakeHandler(second).get());
  EXPECT_EQ(handler1.get(), TakeHandler(first).get());
}

// Stop ends the search without a handler. It does not refuse the load, which goes on and may still
// be served elsewhere.
TEST_F(ResourceManagerTest, StopSkipsTheRemainingProviders) {
  Add("stops", 50, [](scoped_refptr<Request> request) {
    request->Stop();
    return true;
  });
  Add("never_asked", 60);
  Load load = StartLoad("orvanti://launcher/");
  ASSERT_TRUE(Answered(load));
  EXPECT_TRUE(load.callback->allowed);
  EXPECT_EQ(std::vector<std::string>{"stops"}, Asked());
  EXPECT_FALSE(TakeHandler(load));
}

TEST_F(ResourceManagerTest, ADroppedRequestGoesToTheNextProvider) {
  // Claims the request but keeps no reference. When the last one goes without an answer, the
  // manager treats the request as declined, so the load does not hang.
  Add("forgets", 50, [](scoped_refptr<Request>) { return true; });
  Add("next", 50);
  Load load = StartLoad("orvanti://launcher/");
  ASSERT_TRUE(Answered(load));
  EXPECT_EQ((std::vector<std::string>{"forgets", "next"}), Asked());
}

// Removal has to cancel the open request and pass it on; otherwise the load would wait for a
// provider that is gone.
TEST_F(ResourceManagerTest, RemovingAProviderPassesItsRequestsOn) {
  scoped_refptr<Request> held;
  Add("holds", 50, [&](scoped_refptr<Request> request) {
    held = request;
    return true;
  });
  Add("next", 60);
  Load load = StartLoad("orvanti://launcher/");
  // The provider was asked during StartLoad and holds the request, so the load is open at this
  // point.
  ASSERT_TRUE(held);
  EXPECT_EQ(0, load.callback->answers);
  manager_->RemoveProviders("holds");
  ASSERT_TRUE(Answered(load));
  // The removed provider is told first, and only then is the next one asked.
  EXPECT_EQ((std::vector<std::string>{"holds", "canceled:holds", "next"}),
            Asked());
  // A late answer of the removed provider changes nothing.
  held->Continue(new TestHandler());
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(1, load.callback->answers);
  // The handler offered too late was not kept for the request.
  EXPECT_FALSE(TakeHandler(load));
  held = nullptr;
}

// "b" has the lower order, so it is asked first and declines; "a" then holds the request while the
// manager goes away.
TEST_F(ResourceManagerTest, ManagerAndProvidersAreDeletedOnIO) {
  scoped_refptr<Request> held;
  Add("a", 50, [&](scoped_refptr<Request> request) {
    held = request;
    return true;
  });
  Add("b", 40);
  Load load = StartLoad("orvanti://launcher/");
  ASSERT_TRUE(held);
  // The last reference goes on the UI thread; the deletion happens on IO,
  // and the request a provider still held goes on without a handler.
  manager_ = nullptr;
  ASSERT_TRUE(Answered(load));
  // Losing the manager lets the load continue without a handler instead of refusing it.
  EXPECT_TRUE(load.callback->allowed);
  std::vector<std::string> events = log_.Get();
  EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "~a@io"));
  EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "~b@io"));
  held->Continue(new TestHandler());
  held = nullptr;
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  // The held request outlived its manager, and answering it afterwards gave no second answer.
  EXPECT_EQ(1, load.callback->answers);
}

TEST_F(ResourceManagerTest, UrlsReachProvidersWithoutQueryAndFragment) {
  struct Case {
    const char* request_url;
    const char* provider_url;
  } cases[] = {
      {"orvanti://launcher/log.html#/log?token=3",
       "orvanti://launcher/log.html"},
      {"orvanti://versions/installed/?refresh=1",
       "orvanti://versions/installed/"},
      {"orvanti://launcher/launcher.html?x=1",
       "orvanti://launcher/launcher.html"},
      {"ORVANTI://Launcher/LAUNCHER.HTML", "orvanti://launcher/LAUNCHER.HTML"},
      {"orvanti://launcher", "orvanti://launcher/"},
  };
  std::string seen;
  Add("records", 50, [&](scoped_refptr<Request> request) {
    seen = request->url();
    // The filter handed to providers must give the same result as `url()` when it is run on the
    // request's full URL.
    EXPECT_EQ(request->url(),
              request->url_filter().Run(request->request()->GetURL()));
    // Declining lets each load finish, so one provider can serve all the cases in turn.
    return false;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request_url);
    Load load = StartLoad(c.request_url);
    ASSERT_TRUE(Answered(load));
    EXPECT_EQ(c.provider_url, seen);
  }
}

// Only a dot in the last path segment counts: "app.min.js" is JavaScript, but "dir.css/file" has
// no extension. Case is ignored, the query is dropped first, and an unknown or absent extension
// gives "text/html".
TEST_F(ResourceManagerTest, DefaultMimeTypeFollowsTheLastDot) {
  struct Case {
    const char* url;
    const char* mime_type;
  } cases[] = {
      {"orvanti://launcher/launcher.html", "text/html"},
      {"orvanti://launcher/css/main.css", "text/css"},
      {"orvanti://launcher/js/app.min.js", "application/javascript"},
      {"orvanti://launcher/LOGO.PNG", "image/png"},
      {"orvanti://launcher/data.json", "application/json"},
      {"orvanti://launcher/font.woff2", "font/woff2"},
      {"orvanti://versions/installed/", "text/html"},
      {"orvanti://launcher/archive.unknownext", "text/html"},
      {"orvanti://launcher/noextension", "text/html"},
      {"orvanti://launcher/dir.css/file", "text/html"},
      {"orvanti://launcher/app.js?v=1.png", "application/javascript"},
  };
  // Copied out of the request so that it can be run for every case after a single load.
  CefResourceManager::MimeTypeResolver resolver;
  Add("records", 50, [&](scoped_refptr<Request> request) {
    resolver = request->mime_type_resolver();
    return false;
  });
  Load load = StartLoad("orvanti://launcher/");
  ASSERT_TRUE(Answered(load));
  // Fatal, because running a null callback below would crash.
  ASSERT_FALSE(resolver.is_null());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.mime_type, resolver.Run(c.url));
  }
}

std::string UpperFilter(const std::string& url) {
  return "filtered:" + url;
}
std::string FixedMimeType(const std::string&) {
  return "application/x-test";
}

TEST_F(ResourceManagerTest, FilterAndResolverCanBeReplaced) {
  manager_->SetUrlFilter(base::Bind(&UpperFilter));
  manager_->SetMimeTypeResolver(base::Bind(&FixedMimeType));
  std::string url;
  std::string mime_type;
  Add("records", 50, [&](scoped_refptr<Request> request) {
    url = request->url();
    mime_type = request->mime_type_resolver().Run(request->url());
    return false;
  });
  Load load = StartLoad("orvanti://launcher/a.css?q");
  ASSERT_TRUE(Answered(load));
  // The replacement is used instead of the default and not after it, so the "?q" that is normally
  // removed is still there.
  EXPECT_EQ("filtered:orvanti://launcher/a.css?q", url);
  EXPECT_EQ("application/x-test", mime_type);
}

// Reads a handler's whole answer on the IO thread; the handler answers
// synchronously or through its callbacks.
struct Answer {
  int status = 0;
  std::string status_text;
  std::string mime_type;
  CefResponse::HeaderMap headers;
  // Starts at 0 so that the -1 expected later can only have come from the handler.
  int64 length = 0;
  std::string body;
  std::atomic<bool> done{false};  // set on IO, read on UI
};

class ReadCallback : public CefCallback {
 public:
  explicit ReadCallback(std::function<void()> next) : next_(std::move(next)) {}
  // Posts instead of running `next_` directly. The stream handler may continue from the FILE
  // thread, and reading must resume on IO.
  void Continue() override { cef_internal::PostOnceTask(TID_IO, next_); }
  void Cancel() override {}

 private:
  std::function<void()> next_;
  IMPLEMENT_REFCOUNTING(ReadCallback);
};

// Reads until the handler has nothing ready, then returns; `again` later starts a new call that
// appends to the same answer. `answer` is a bare pointer, so its owner must wait for `done`.
void ReadAll(CefRefPtr<CefResourceHandler> handler, Answer* answer) {
  // The 37-byte test body therefore needs at least 13 reads that bring data.
  char buffer[3];  // small, so that the body takes several reads
  int read = 0;
  CefRefPtr<CefCallback> again =
      new ReadCallback([handler, answer] { ReadAll(handler, answer); });
  // False ends the body. True with 0 bytes means that the handler will use `again`, so looping on
  // would be wrong.
  while (handler->ReadResponse(buffer, sizeof(buffer), read, again)) {
    if (read == 0)
      return;  // continues through `again`
    answer->body.append(buffer, static_cast<size_t>(read));
  }
  // Set last, since it lets the test thread read the other fields.
  answer->done = true;
}

TEST_F(ResourceManagerTest, StreamResourceHandlerAnswers200OkWithTheStream) {
  struct Case {
    const char* name;
    // Passed to the reader; when true, the reads go to the FILE thread and ReadAll is resumed
    // through its callback.
    bool may_block;
    // Selects the constructor that takes status, text, MIME type and headers. The short one must
    // fill in 200, "OK" and no headers.
    bool full_form;
  } cases[] = {
      {"synchronous", false, false},
      {"on the FILE thread", true, false},
      {"status and headers given", false, true},
  };
  const std::string kBody = "<html>body of seven-plus bytes</html>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CefRefPtr<resource_test::MemoryReader> reader =
        new resource_test::MemoryReader(kBody, c.may_block);
    CefResponse::HeaderMap headers;
    headers.insert({"X-Test", "1"});
    CefRefPtr<CefResourceHandler> handler =
        c.full_form ? new CefStreamResourceHandler(
                          404, "Not Found", "text/plain", headers, reader)
                    : new CefStreamResourceHandler("text/html", reader);
    // Lives on the test's stack while IO writes to it, so the wait below must succeed before this
    // scope ends.
    Answer answer;
    RunOnIO([&] {
      CefRefPtr<CefResponse> response = CefResponse::Create();
      CefString redirect;
      // The callback does nothing because the test starts reading straight after the headers and
      // does not wait for Continue.
      EXPECT_TRUE(handler->ProcessRequest(CefRequest::Create(),
                                          new ReadCallback([] {})));
      handler->GetResponseHeaders(response, answer.length, redirect);
      answer.status = response->GetStatus();
      answer.status_text = response->GetStatusText();
      answer.mime_type = response->GetMimeType();
      response->GetHeaderMap(answer.headers);
      EXPECT_TRUE(redirect.empty());
      ReadAll(handler, &answer);
    });
    ASSERT_TRUE(WaitFor([&] { return answer.done.load(); }));
    // The stream handler reports its length as unknown, so a reader learns of the end only from
    // ReadResponse returning false.
    EXPECT_EQ(-1, answer.length);
    EXPECT_EQ(kBody, answer.body);
    if (c.full_form) {
      EXPECT_EQ(404, answer.status);
      EXPECT_EQ("Not Found", answer.status_text);
      EXPECT_EQ("text/plain", answer.mime_type);
      EXPECT_EQ(headers, answer.headers);
    } else {
      EXPECT_EQ(200, answer.status);
      EXPECT_EQ("OK", answer.status_text);
      EXPECT_EQ("text/html", answer.mime_type);
      EXPECT_TRUE(answer.headers.empty());
    }
    EXPECT_TRUE(reader->read_on_file);
    // `done` is set while ReadAll may still be running on IO; the flush lets that task finish
    // before the next case.
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  }
}

}  // namespace
