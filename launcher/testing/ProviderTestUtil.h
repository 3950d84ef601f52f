// Test-only: a resource manager on real IO and FILE threads, for driving the
// launcher's providers as the client handler's requests would, and reading
// what they answer.

#ifndef LAUNCHER_TESTING_PROVIDERTESTUTIL_H_
#define LAUNCHER_TESTING_PROVIDERTESTUTIL_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "include/cef_request.h"
#include "include/cef_response.h"
#include "include/test/cef_test_event_log.h"
#include "include/test/cef_test_scheme.h"
#include "include/test/cef_test_threads.h"
#include "include/wrapper/cef_resource_manager.h"

namespace provider_test {

using EventLog = cef_test::EventLog;

// Runs `f` on the IO thread and waits until it has run.
inline void RunOnIO(std::function<void()> f) {
  ASSERT_TRUE(cef_test::RunOnThread(TID_IO, std::move(f)));
}

// Waits (on the UI thread) until `done` holds; false after five seconds.
inline bool WaitFor(std::function<bool()> done) {
  return cef_test::RunUIUntil(std::move(done), std::chrono::seconds(5));
}

// Records the answer to an OnBeforeResourceLoad under a tag, so that the
// order of answers can be read from a shared log.
class TaggedCallback : public CefRequestCallback {
 public:
  TaggedCallback(std::string tag, EventLog* log)
      : tag_(std::move(tag)), log_(log) {}
  void Continue(bool allow) override {
    log_->Add(tag_ + (allow ? "" : ":refused"));
    ++answers;
  }
  void Cancel() override { Continue(false); }

  std::atomic<int> answers{0};

 private:
  const std::string tag_;
  EventLog* const log_;
  IMPLEMENT_REFCOUNTING(TaggedCallback);
};

// What a load came to: whether a provider gave a handler, and the handler's
// whole answer.
struct Answer {
  bool served = false;
  int status = 0;
  std::string mime_type;
  std::string body;
};

// Holds the FILE thread in a task until Release (or destruction), so that
// work posted there waits. The state is shared with the task, which may
// still be waking up when the gate is gone.
class FileThreadGate {
 public:
  FileThreadGate() : state_(std::make_shared<State>()) {
    std::shared_ptr<State> state = state_;
    cef_test::PostFunction(TID_FILE, [state] {
      std::unique_lock<std::mutex> lock(state->mutex);
      state->cv.wait(lock, [&] { return state->open; });
    });
  }
  ~FileThreadGate() { Release(); }
  void Release() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->open = true;
    state_->cv.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
  };
  const std::shared_ptr<State> state_;
};

class ResourceManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cef_test::ResetCustomSchemes();
    cef_test::CreateSchemeRegistrar()->AddCustomScheme("orvanti", true, false,
                                                       false);
    manager_ = new CefResourceManager();
  }
  void TearDown() override {
    manager_ = nullptr;
    cef_test::FlushThread(TID_FILE);
    cef_test::FlushThread(TID_IO);
    cef_test::ResetCustomSchemes();
  }

  struct Load {
    std::string url;
    CefRefPtr<CefRequest> request;
    CefRefPtr<TaggedCallback> callback;
  };

  // Starts a load of `url` on the IO thread; its answer is logged in log_
  // under the URL.
  Load StartLoad(const std::string& url) {
    Load load;
    load.url = url;
    load.request = CefRequest::Create();
    load.request->SetURL(url);
    load.request->SetMethod("GET");
    load.callback = new TaggedCallback(url, &log_);
    RunOnIO([&] {
      if (manager_->OnBeforeResourceLoad(nullptr, nullptr, load.request,
                                         load.callback) == RV_CONTINUE) {
        load.callback->Continue(true);
      }
    });
    return load;
  }

  // Waits for the load's answer and reads the handler's whole response.
  Answer Finish(const Load& load) {
    Answer answer;
    EXPECT_TRUE(WaitFor([&] { return load.callback->answers > 0; }))
        << load.url << " was never answered";
    CefRefPtr<CefResourceHandler> handler;
    RunOnIO([&] {
      handler = manager_->GetResourceHandler(nullptr, nullptr, load.request);
    });
    if (!handler)
      return answer;
    answer.served = true;
    std::atomic<bool> done{false};
    RunOnIO([&] {
      CefRefPtr<CefResponse> response = CefResponse::Create();
      int64 length = 0;
      CefString redirect;
      EXPECT_TRUE(handler->ProcessRequest(load.request, new NoCallback()));
      handler->GetResponseHeaders(response, length, redirect);
      answer.status = response->GetStatus();
      answer.mime_type = response->GetMimeType();
      ReadAll(handler, &answer, &done);
    });
    EXPECT_TRUE(WaitFor([&] { return done.load(); }));
    return answer;
  }

  Answer Fetch(const std::string& url) { return Finish(StartLoad(url)); }

  cef_test::ScopedBrowserThreads threads_;
  EventLog log_;
  scoped_refptr<CefResourceManager> manager_;

 private:
  class NoCallback : public CefCallback {
   public:
    void Continue() override {}
    void Cancel() override {}
    IMPLEMENT_REFCOUNTING(NoCallback);
  };
  class ReadAgain : public CefCallback {
   public:
    explicit ReadAgain(std::function<void()> next) : next_(std::move(next)) {}
    void Continue() override { cef_test::PostFunction(TID_IO, next_); }
    void Cancel() override {}

   private:
    std::function<void()> next_;
    IMPLEMENT_REFCOUNTING(ReadAgain);
  };

  // IO thread; reads synchronously or continues through the callback.
  static void ReadAll(CefRefPtr<CefResourceHandler> handler,
                      Answer* answer,
                      std::atomic<bool>* done) {
    char buffer[512];
    int read = 0;
    CefRefPtr<CefCallback> again = new ReadAgain(
        [handler, answer, done] { ReadAll(handler, answer, done); });
    while (handler->ReadResponse(buffer, sizeof(buffer), read, again)) {
      if (read == 0)
        return;
      answer->body.append(buffer, static_cast<size_t>(read));
    }
    *done = true;
  }
};

}  // namespace provider_test

#endif  // LAUNCHER_TESTING_PROVIDERTESTUTIL_H_
