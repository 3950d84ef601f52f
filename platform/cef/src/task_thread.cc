/*
 * Runs queued tasks one at a time, in posting order, on a dedicated thread. Post and Run share the
 * queue under one mutex, and a condition variable wakes the thread. Join closes the queue and lets
 * Run drain it before the thread ends.
 */
#include "src/task_thread.h"

#include <utility>

namespace cef_internal {

namespace {

// The browser thread the calling thread is, if any.
thread_local const void* g_current_task_thread = nullptr;

}  // namespace

TaskThread::TaskThread() = default;

TaskThread::~TaskThread() {
  CloseQueue();
  Join();
}

void TaskThread::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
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
  {
    std::lock_guard<std::mutex> lock(mutex_);
    accepting_ = false;
    stopping_ = true;
  }
  wake_.notify_all();
  // A thread cannot join itself, so a Join from one of its own tasks only sets the flags.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
    thread_.join();
}

bool TaskThread::Post(CefRefPtr<CefTask> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepting_)
      return false;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool TaskThread::IsCurrent() const {
  return g_current_task_thread == this;
}

void TaskThread::Run() {
  g_current_task_thread = this;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty())
      break;  // Stopping with nothing left to run.
    CefRefPtr<CefTask> task = std::move(queue_.front());
    queue_.pop_front();
    // Unlocked while the task runs, so that the task can itself call Post.
    lock.unlock();
    task->Execute();
    // Released here, on this thread, before the next task starts.
    task = nullptr;
    lock.lock();
  }
  g_current_task_thread = nullptr;
}

}  // namespace cef_internal
