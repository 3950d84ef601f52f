// Contract of the browser threads: CefPostTask, CefCurrentlyOn, the UI loop.

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/base/cef_bind.h"
#include "include/cef_task.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_threads.h"
#include "include/wrapper/cef_closure_task.h"
#include "src/base/browser_threads.h"
#include "src/base/resource_task.h"
#include "src/base/task_thread.h"
#include "test_support/wait_until.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const CefThreadId kThreads[] = {TID_UI, TID_IO, TID_FILE};
const CefThreadId kAllIds[] = {TID_UI,
                               TID_DB,
                               TID_FILE,
                               TID_FILE_USER_BLOCKING,
                               TID_PROCESS_LAUNCHER,
                               TID_CACHE,
                               TID_IO,
                               TID_RENDERER};

// What happened to one task, and where.
struct TaskRecord {
  std::atomic<bool> ran{false};
  std::atomic<bool> released{false};
  std::atomic<bool> released_on_own_thread{false};
};

class RecordingTask : public CefTask {
 public:
  RecordingTask(TaskRecord* record, CefThreadId thread)
      : record_(record), thread_(thread) {}
  ~RecordingTask() override {
    record_->released_on_own_thread = CefCurrentlyOn(thread_);
    record_->released = true;
  }
  void Execute() override { record_->ran = true; }

 private:
  TaskRecord* record_;
  CefThreadId thread_;
  IMPLEMENT_REFCOUNTING(RecordingTask);
};

// Runs until the tasks posted to `thread` so far have run.
void Flush(CefThreadId thread) {
  ASSERT_TRUE(cef_test::FlushThread(thread, seconds(10)));
}

TEST(TasksTest, PostWithoutThreadsFailsAndReleasesUnrun) {
  auto expect_refused = [](const char* when) {
    for (CefThreadId thread : kAllIds) {
      SCOPED_TRACE(testing::Message() << when << ", thread " << thread);
      TaskRecord record;
      EXPECT_FALSE(CefPostTask(thread, new RecordingTask(&record, thread)));
      EXPECT_TRUE(record.released);
      EXPECT_FALSE(record.ran);
      EXPECT_FALSE(CefCurrentlyOn(thread));
    }
  };
  expect_refused("before start");
  { cef_test::ScopedBrowserThreads threads; }
  expect_refused("after stop");
}

class BrowserThreadsTest : public testing::Test {
 protected:
  cef_test::ScopedBrowserThreads threads_;
};

TEST_F(BrowserThreadsTest, ThreadsWeDoNotHaveRefuse) {
  for (CefThreadId thread : {TID_DB, TID_FILE_USER_BLOCKING,
                             TID_PROCESS_LAUNCHER, TID_CACHE, TID_RENDERER}) {
    SCOPED_TRACE(thread);
    TaskRecord record;
    EXPECT_FALSE(CefPostTask(thread, new RecordingTask(&record, thread)));
    EXPECT_TRUE(record.released);
    EXPECT_FALSE(record.ran);
  }
  EXPECT_FALSE(CefPostTask(TID_IO, CefRefPtr<CefTask>()));
  cef_test::ScopedLogCapture log;
  EXPECT_FALSE(CefPostTask(TID_IO, base::Closure()));
  EXPECT_TRUE(log.Contains("null closure"));
}

// The test control for shutdown's failing posts: only the named thread
// refuses, and only while the control lives.
TEST_F(BrowserThreadsTest, RefusedPostsFailUntilTheControlEnds) {
  for (CefThreadId thread : kThreads) {
    SCOPED_TRACE(thread);
    {
      cef_test::ScopedRefusedPosts refused(thread);
      TaskRecord record;
      EXPECT_FALSE(CefPostTask(thread, new RecordingTask(&record, thread)));
      EXPECT_TRUE(record.released);
      EXPECT_FALSE(record.ran);
      for (CefThreadId other : kThreads) {
        if (other != thread) {
          EXPECT_TRUE(cef_test::FlushThread(other)) << other;
        }
      }
    }
    TaskRecord record;
    ASSERT_TRUE(CefPostTask(thread, new RecordingTask(&record, thread)));
    Flush(thread);
    EXPECT_TRUE(record.ran);
  }
}

TEST_F(BrowserThreadsTest, RunsAndReleasesOnTheTargetThread) {
  for (CefThreadId thread : kThreads) {
    SCOPED_TRACE(thread);
    TaskRecord record;
    ASSERT_TRUE(CefPostTask(thread, new RecordingTask(&record, thread)));
    Flush(thread);
    EXPECT_TRUE(record.ran);
    EXPECT_TRUE(record.released);
    EXPECT_TRUE(record.released_on_own_thread);
  }
}

// A bound CefRefPtr lives as long as the task, and goes with it on the
// thread that ran it.
TEST_F(BrowserThreadsTest, BoundValuesReleasedWithTheTask) {
  for (CefThreadId thread : kThreads) {
    SCOPED_TRACE(thread);
    TaskRecord record;
    // IO and FILE wait until the poster's own copy of the closure is gone, so
    // that the queued task holds the last reference to the bound value.
    std::promise<void> posted;
    std::shared_future<void> posted_future = posted.get_future().share();
    if (thread != TID_UI) {
      ASSERT_TRUE(CefPostTask(
          thread, base::Bind([](std::shared_future<void> wait) { wait.wait(); },
                             posted_future)));
    }
    ASSERT_TRUE(CefPostTask(
        thread,
        base::Bind(
            [](CefRefPtr<RecordingTask> task) { task->Execute(); },
            CefRefPtr<RecordingTask>(new RecordingTask(&record, thread)))));
    // Held while queued.
    EXPECT_FALSE(record.released);
    posted.set_value();
    Flush(thread);
    EXPECT_TRUE(record.ran);
    EXPECT_TRUE(record.released);
    EXPECT_TRUE(record.released_on_own_thread);
  }
}

TEST_F(BrowserThreadsTest, CurrentlyOnIsExact) {
  for (CefThreadId thread : kThreads) {
    SCOPED_TRACE(thread);
    std::vector<bool> seen(8);
    ASSERT_TRUE(CefPostTask(thread, base::Bind(
                                        [](std::vector<bool>* seen) {
                                          for (CefThreadId id : kAllIds)
                                            (*seen)[id] = CefCurrentlyOn(id);
                                        },
                                        &seen)));
    Flush(thread);
    for (CefThreadId id : kAllIds)
      EXPECT_EQ(id == thread, seen[id]) << "asked for " << id;
  }
  // The test's main thread is UI; a thread of our own is none of them.
  EXPECT_TRUE(CefCurrentlyOn(TID_UI));
  std::thread([] {
    for (CefThreadId id : kAllIds)
      EXPECT_FALSE(CefCurrentlyOn(id)) << id;
  }).join();
}

// Tasks posted from a thread to itself wait for the running task to end,
// and all run in posting order.
TEST_F(BrowserThreadsTest, FifoAndNeverInlineFromTheSameThread) {
  for (CefThreadId thread : kThreads) {
    SCOPED_TRACE(thread);
    std::vector<int> order;  // Only touched on `thread`.
    std::atomic<bool> ran_inline{false};
    auto post_chain = [&] {
      for (int i = 0; i < 50; ++i) {
        bool posted =
            CefPostTask(thread, base::Bind([](std::vector<int>* order,
                                              int i) { order->push_back(i); },
                                           &order, i));
        EXPECT_TRUE(posted);
        if (!order.empty())
          ran_inline = true;
      }
    };
    if (thread == TID_UI) {
      post_chain();
    } else {
      ASSERT_TRUE(CefPostTask(
          thread, base::Bind([](const std::function<void()>& f) { f(); },
                             std::function<void()>(post_chain))));
      Flush(thread);
    }
    Flush(thread);
    EXPECT_FALSE(ran_inline);
    ASSERT_EQ(50u, order.size());
    for (int i = 0; i < 50; ++i)
      EXPECT_EQ(i, order[i]);
  }
}

// Game, timer and process-handler threads post too: each sender's order is
// kept and nothing is lost.
TEST_F(BrowserThreadsTest, PostsFromForeignThreads) {
  constexpr int kSenders = 4;
  constexpr int kPerSender = 200;
  for (CefThreadId thread : kThreads) {
    SCOPED_TRACE(thread);
    std::mutex mutex;
    std::vector<std::vector<int>> received(kSenders);
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s) {
      senders.emplace_back([&, s] {
        for (int i = 0; i < kPerSender; ++i) {
          EXPECT_TRUE(CefPostTask(
              thread, base::Bind(
                          [](std::mutex* mutex, std::vector<int>* out, int i) {
                            std::lock_guard<std::mutex> l(*mutex);
                            out->push_back(i);
                          },
                          &mutex, &received[s], i)));
        }
      });
    }
    for (std::thread& sender : senders)
      sender.join();
    Flush(thread);
    std::lock_guard<std::mutex> lock(mutex);
    for (int s = 0; s < kSenders; ++s) {
      ASSERT_EQ(static_cast<size_t>(kPerSender), received[s].size());
      for (int i = 0; i < kPerSender; ++i)
        EXPECT_EQ(i, received[s][i]);
    }
  }
}

TEST_F(BrowserThreadsTest, UITasksWaitForTheMainContext) {
  bool ran = false;
  ASSERT_TRUE(
      CefPostTask(TID_UI, base::Bind([](bool* ran) { *ran = true; }, &ran)));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(cef_test::RunUIUntil([&] { return ran; }, seconds(10)));
  EXPECT_FALSE(cef_test::RunUIUntil([] { return false; }, milliseconds(20)));
}

TEST_F(BrowserThreadsTest, QuitUILoopEndsRunUILoop) {
  struct Case {
    const char* name;
    CefThreadId quit_from;
  };
  const Case cases[] = {{"quit from a UI task", TID_UI},
                        {"quit from IO", TID_IO}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> ui_tasks{0};
    // A UI task starts the quit so that the loop surely runs first.
    ASSERT_TRUE(CefPostTask(
        TID_UI, base::Bind(
                    [](std::atomic<int>* ui_tasks, CefThreadId quit_from) {
                      ++*ui_tasks;
                      EXPECT_TRUE(CefPostTask(
                          quit_from, base::Bind(&cef_internal::QuitUILoop)));
                    },
                    &ui_tasks, c.quit_from)));
    cef_internal::RunUILoop();
    EXPECT_EQ(1, ui_tasks);
  }
  cef_internal::QuitUILoop();  // No loop: ignored.
}

// A weak pointer crosses threads untouched and is tested on its own thread.
TEST_F(BrowserThreadsTest, WeakPtrThroughAnotherThread) {
  struct Owner {
    void Done(int value) { result = value; }
    int result = 0;
    base::WeakPtrFactory<Owner> weak_factory{this};
  };
  for (bool invalidate : {false, true}) {
    SCOPED_TRACE(invalidate);
    Owner owner;
    base::WeakPtr<Owner> weak = owner.weak_factory.GetWeakPtr();
    ASSERT_TRUE(CefPostTask(
        TID_FILE, base::Bind(
                      [](base::WeakPtr<Owner> weak) {
                        CefPostTask(TID_UI, base::Bind(&Owner::Done, weak, 7));
                      },
                      weak)));
    Flush(TID_FILE);
    if (invalidate)
      owner.weak_factory.InvalidateWeakPtrs();
    Flush(TID_UI);
    EXPECT_EQ(invalidate ? 0 : 7, owner.result);
  }
}

// Shutdown runs what was accepted, each on its own thread, and refuses what
// those tasks post.
TEST(TasksShutdownTest, QueuedTasksRunDuringStop) {
  TaskRecord records[3];
  std::atomic<int> late_posts_refused{0};
  std::promise<void> unblock;
  std::shared_future<void> unblocked = unblock.get_future().share();
  {
    cef_test::ScopedBrowserThreads threads;
    // Hold IO and FILE busy so that their tasks are still queued at stop.
    for (CefThreadId thread : {TID_IO, TID_FILE})
      ASSERT_TRUE(CefPostTask(
          thread,
          base::Bind([](std::shared_future<void> f) { f.wait(); }, unblocked)));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(CefPostTask(kThreads[i],
                              new RecordingTask(&records[i], kThreads[i])));
      ASSERT_TRUE(CefPostTask(
          kThreads[i], base::Bind(
                           [](std::atomic<int>* refused, CefThreadId thread) {
                             if (!CefPostTask(thread, base::Bind([] {})))
                               ++*refused;
                           },
                           &late_posts_refused, kThreads[i])));
    }
    // UI runs its queue inside the stop, after IO and FILE have closed
    // theirs: only then are they let go.
    ASSERT_TRUE(CefPostTask(
        TID_UI,
        base::Bind([](std::promise<void>* p) { p->set_value(); }, &unblock)));
  }
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kThreads[i]);
    EXPECT_TRUE(records[i].ran);
    EXPECT_TRUE(records[i].released_on_own_thread);
  }
  EXPECT_EQ(3, late_posts_refused);
}

TEST(TasksShutdownTest, RestartAfterStop) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    cef_test::ScopedBrowserThreads threads;
    EXPECT_FALSE(cef_internal::StartBrowserThreads());
    for (CefThreadId thread : kThreads)
      EXPECT_TRUE(cef_test::FlushThread(thread));
  }
}

// A pump that records what the thread asks of it and sleeps on a condition
// variable, as the URL service sleeps in curl.
class RecordingPump : public cef_internal::TaskThread::Pump {
 public:
  long DoWork() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++work_;
    return timeout_ms_;
  }
  void Sleep(long timeout_ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++sleeps_;
    slept_ms_ = timeout_ms;
    woken_.wait(lock, [this] { return wake_ && !hold_; });
    wake_ = false;
  }
  void Wake() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      wake_ = true;
      ++wakes_;
    }
    woken_.notify_all();
  }
  void OnThreadEnd() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ends_;
  }

  std::mutex mutex_;
  std::condition_variable woken_;
  bool wake_ = false;
  bool hold_ = false;       // a woken sleep ends only once this is false again
  long timeout_ms_ = 1000;  // -1: sleep on the queue instead
  int work_ = 0, sleeps_ = 0, wakes_ = 0, ends_ = 0;
  long slept_ms_ = 0;
};

int Read(RecordingPump& pump, const int& field) {
  std::lock_guard<std::mutex> lock(pump.mutex_);
  return field;
}

// The pump shares the thread: it works after every batch of tasks, the
// thread sleeps in it for as long as it says, a post wakes that sleep once,
// and the pump's last call comes after the queue has drained.
TEST(TaskThreadPumpTest, ThePumpSharesTheThreadUntilItEnds) {
  RecordingPump pump;
  cef_internal::TaskThread thread("test-pump");
  thread.Start();
  std::promise<void> attached;
  ASSERT_TRUE(thread.Post(new cef_internal::OnceTask([&] {
    thread.SetPump(&pump);
    attached.set_value();
  })));
  attached.get_future().wait();
  ASSERT_TRUE(
      tessaline_test::WaitUntil([&] { return Read(pump, pump.sleeps_) == 1; }));
  EXPECT_EQ(1000, pump.slept_ms_);
  EXPECT_GE(Read(pump, pump.work_), 1);

  // Three posts to a sleeping thread wake it once.
  {
    std::lock_guard<std::mutex> lock(pump.mutex_);
    pump.hold_ = true;
  }
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(thread.Post(new cef_internal::OnceTask([&] { ++ran; })));
  EXPECT_EQ(1, Read(pump, pump.wakes_));
  {
    std::lock_guard<std::mutex> lock(pump.mutex_);
    pump.hold_ = false;
  }
  pump.woken_.notify_all();
  ASSERT_TRUE(tessaline_test::WaitUntil([&] { return ran == 3; }));
  ASSERT_TRUE(
      tessaline_test::WaitUntil([&] { return Read(pump, pump.sleeps_) == 2; }));
  EXPECT_GE(Read(pump, pump.work_), 2);

  // With nothing to wait for, the pump leaves the sleep to the queue.
  {
    std::lock_guard<std::mutex> lock(pump.mutex_);
    pump.timeout_ms_ = -1;
  }
  pump.Wake();
  ASSERT_TRUE(
      tessaline_test::WaitUntil([&] { return Read(pump, pump.work_) >= 3; }));
  ASSERT_TRUE(thread.Post(new cef_internal::OnceTask([&] { ++ran; })));
  ASSERT_TRUE(tessaline_test::WaitUntil([&] { return ran == 4; }));
  EXPECT_EQ(2, Read(pump, pump.sleeps_));

  ASSERT_TRUE(thread.Post(new cef_internal::OnceTask([&] {
    EXPECT_EQ(0, Read(pump, pump.ends_));
    ++ran;
  })));
  thread.CloseQueue();
  thread.Join();
  EXPECT_EQ(5, ran);
  EXPECT_EQ(1, Read(pump, pump.ends_));
}

// Join wakes a thread that sleeps in its pump.
TEST(TaskThreadPumpTest, JoinEndsASleepInThePump) {
  RecordingPump pump;
  cef_internal::TaskThread thread("test-pump");
  thread.Start();
  ASSERT_TRUE(
      thread.Post(new cef_internal::OnceTask([&] { thread.SetPump(&pump); })));
  ASSERT_TRUE(
      tessaline_test::WaitUntil([&] { return Read(pump, pump.sleeps_) == 1; }));
  thread.CloseQueue();
  thread.Join();
  EXPECT_EQ(1, Read(pump, pump.ends_));
  EXPECT_EQ(1, Read(pump, pump.wakes_));
}

}  // namespace
