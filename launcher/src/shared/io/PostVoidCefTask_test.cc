// PostVoidCefTask on the browser threads: inline on the named thread, else
// posted, and every failure through the future.

#include "shared/io/PostVoidCefTask.h"

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "include/test/cef_test_threads.h"

namespace {

TEST(PostVoidCefTaskTest, RunsInlineOnTheNamedThreadElsePosted) {
  cef_test::ScopedBrowserThreads threads;
  // From the UI thread to IO: posted, run there.
  std::atomic<bool> onIO{false};
  boost::future<void> posted =
      PostVoidCefTask(TID_IO, [&] { onIO = CefCurrentlyOn(TID_IO); });
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  ASSERT_TRUE(posted.is_ready());
  posted.get();
  EXPECT_TRUE(onIO);

  // On IO already: run before PostVoidCefTask returns, future ready.
  std::atomic<bool> ranInline{false};
  std::atomic<bool> readyAtReturn{false};
  PostVoidCefTask(TID_IO, [&] {
    bool ran = false;
    boost::future<void> inner = PostVoidCefTask(TID_IO, [&] { ran = true; });
    ranInline = ran;
    readyAtReturn = inner.is_ready();
  }).wait();
  EXPECT_TRUE(ranInline);
  EXPECT_TRUE(readyAtReturn);
}

TEST(PostVoidCefTaskTest, AFailedPostBreaksThePromise) {
  // No browser threads: the post fails and the work never runs.
  bool ran = false;
  boost::future<void> future = PostVoidCefTask(TID_IO, [&] { ran = true; });
  ASSERT_TRUE(future.is_ready());
  EXPECT_THROW(future.get(), boost::broken_promise);
  EXPECT_FALSE(ran);
}

TEST(PostVoidCefTaskTest, EmptyWorkFailsThroughTheFuture) {
  cef_test::ScopedBrowserThreads threads;
  boost::future<void> future = PostVoidCefTask(TID_IO, std::function<void()>());
  EXPECT_THROW(future.get(), std::bad_function_call);
}

}  // namespace
