// Contract of the deletion traits of cef_helpers.h.

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "include/base/cef_bind.h"
#include "include/base/cef_ref_counted.h"
#include "include/test/cef_test_threads.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"

namespace {

struct Deletion {
  std::atomic<bool> deleted{false};
  std::atomic<bool> on_io{false};
  std::thread::id deleted_by;  // Written before `deleted`.
};

// Owned by IO, as the resource manager is.
class IOOwned
    : public base::RefCountedThreadSafe<IOOwned, CefDeleteOnIOThread> {
 public:
  explicit IOOwned(Deletion* deletion) : deletion_(deletion) {}

 private:
  friend struct CefDeleteOnThread<TID_IO>;
  friend class base::RefCountedThreadSafe<IOOwned, CefDeleteOnIOThread>;
  ~IOOwned() {
    deletion_->on_io = CefCurrentlyOn(TID_IO);
    deletion_->deleted_by = std::this_thread::get_id();
    deletion_->deleted = true;
  }
  Deletion* deletion_;
};

void DropOnThisThread(scoped_refptr<IOOwned>* ref,
                      std::thread::id* dropped_by) {
  *dropped_by = std::this_thread::get_id();
  *ref = nullptr;
}

TEST(HelpersTest, DeleteOnIOThread) {
  cef_test::ScopedBrowserThreads threads;
  const CefThreadId kDroppedOn[] = {TID_UI, TID_IO, TID_FILE};
  for (CefThreadId thread : kDroppedOn) {
    SCOPED_TRACE(thread);
    Deletion deletion;
    scoped_refptr<IOOwned> ref = new IOOwned(&deletion);
    std::thread::id dropped_by;
    ASSERT_TRUE(
        CefPostTask(thread, base::Bind(&DropOnThisThread, &ref, &dropped_by)));
    ASSERT_TRUE(cef_test::FlushThread(thread));
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
    EXPECT_TRUE(deletion.deleted);
    EXPECT_TRUE(deletion.on_io);
    // Only on IO itself is the delete done by the dropping call.
    EXPECT_EQ(thread == TID_IO, deletion.deleted_by == dropped_by);
  }
}

// After shutdown the delete cannot be posted and the object is left alone
// rather than deleted on the wrong thread.
TEST(HelpersTest, DeleteOnIOThreadAfterShutdownLeaks) {
  Deletion deletion;
  IOOwned* leaked = new IOOwned(&deletion);
  leaked->AddRef();
  leaked->Release();
  EXPECT_FALSE(deletion.deleted);

  // Clean up for the leak checker: with IO back, the same traits delete it.
  cef_test::ScopedBrowserThreads threads;
  CefDeleteOnIOThread::Destruct(leaked);
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_TRUE(deletion.deleted);
  EXPECT_TRUE(deletion.on_io);
}

}  // namespace
