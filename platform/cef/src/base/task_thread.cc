/*
 * Runs posted tasks in order on one thread and gives an attached pump its turn when the queue is
 * empty. Posters and Run share the fields guarded by mutex_, but tasks and pump calls run with it
 * released, so they may post in turn. sleeping_ tells a poster whether the thread needs waking,
 * and how.
 */
#include "src/base/task_thread.h"

#include <pthread.h>

#include <utility>

namespace cef_internal {

namespace {

// The browser thread the calling thread is, if any.
thread_local TaskThread* g_current_task_thread = nullptr;

}  // namespace

// Keeps the pointer, so the name must outlive this object.
TaskThread::TaskThread(const char* name) : name_(name) {}

TaskThread::~TaskThread() {
  CloseQueue();
  Join();
}

void TaskThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A second Start is ignored while the thread is unjoined; after a Join, the flags are reset and
  // a new thread starts.
  if (thread_.joinable())
    return;
  accepting_ = true;
  stopping_ = false;
  thread_ = std::thread(&TaskThread::Run, this);
}

void TaskThread::CloseQueue() {
  std::lock_guard<std::mutex> lock(mutex_);
  accepting_ = false;
}

void TaskThread::Join() {
  Sleeping sleeper;
  Pump* pump;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accepting_ = false;
    stopping_ = true;
    sleeper = TakeSleeper();
    pump = pump_;
  }
  if (sleeper == Sleeping::kInPump)
    pump->Wake();
  else
    wake_.notify_all();
  // A thread cannot join itself, so a call from one of its own tasks only requests the stop.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

// With two posts during one sleep, the first gets kInPump or kOnQueue and wakes the thread; the
// second gets kWoken and does nothing.
TaskThread::Sleeping TaskThread::TakeSleeper() {
  Sleeping sleeper = sleeping_;
  if (sleeper == Sleeping::kOnQueue || sleeper == Sleeping::kInPump)
    sleeping_ = Sleeping::kWoken;
  return sleeper;
}

bool TaskThread::Post(CefRefPtr<CefTask> task) {
  Sleeping sleeper;
  Pump* pump;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepting_)
      return false;
    queue_.push_back(std::move(task));
    sleeper = TakeSleeper();
    pump = pump_;
  }
  // A thread that is awake finds the task before it sleeps again.
  if (sleeper == Sleeping::kOnQueue)
    wake_.notify_one();
  else if (sleeper == Sleeping::kInPump)
    pump->Wake();
  return true;
}

bool TaskThread::IsCurrent() const {
  return g_current_task_thread == this;
}

// static
TaskThread* TaskThread::Current() {
  return g_current_task_thread;
}

void TaskThread::SetPump(Pump* pump) {
  std::lock_guard<std::mutex> lock(mutex_);
  pump_ = pump;
}

void TaskThread::Run() {
  pthread_setname_np(pthread_self(), name_);
  g_current_task_thread = this;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // The tasks queued so far, then the pump's turn, so that neither
    // starves the other.
    std::deque<CefRefPtr<CefTask>> batch;
    // Takes the whole queue at once; tasks posted by this batch wait for the next one.
    batch.swap(queue_);
    lock.unlock();
    for (CefRefPtr<CefTask>& task : batch) {
      task->Execute();
      // Released here, on this thread, before the next task starts.
      task = nullptr;
    }
    batch.clear();
    lock.lock();
    if (!queue_.empty())
      continue;
    // Checked only when the queue is empty, so tasks accepted before the stop still run.
    if (stopping_)
      break;  // Stopping with nothing left to run.

    long timeout_ms = -1;
    if (Pump* pump = pump_) {
      lock.unlock();
      timeout_ms = pump->DoWork();
      lock.lock();
      // A post made during DoWork saw kNo and sent no wake, so the queue must be checked again
      // before sleeping.
      if (!queue_.empty() || stopping_)
        continue;
    }
    if (timeout_ms < 0) {
      // Set under the lock that wait releases, so no post can slip in between unnoticed. A
      // spurious wake-up just goes round the loop.
      sleeping_ = Sleeping::kOnQueue;
      wake_.wait(lock);
    } else {
      sleeping_ = Sleeping::kInPump;
      Pump* pump = pump_;
      // A Wake that arrives between this unlock and Sleep is not lost: Pump requires it to end the
      // next Sleep.
      lock.unlock();
      pump->Sleep(timeout_ms);
      lock.lock();
    }
    sleeping_ = Sleeping::kNo;
  }
  Pump* pump = pump_;
  pump_ = nullptr;
  lock.unlock();
  if (pump)
    pump->OnThreadEnd();
  g_current_task_thread = nullptr;
}

}  // namespace cef_internal
