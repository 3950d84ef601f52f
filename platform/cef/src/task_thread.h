// A thread with a FIFO queue of CefTasks: the body of TID_IO and TID_FILE.

#ifndef CEF_SRC_TASK_THREAD_H_
#define CEF_SRC_TASK_THREAD_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "include/cef_task.h"

namespace cef_internal {

class TaskThread {
 public:
  TaskThread();
  ~TaskThread();

  // Starts the thread; the queue accepts tasks from now on.
  void Start();
  // Refuses new tasks from now on; called for every thread before any is
  // joined, so that shutdown closes all queues at one instant.
  void CloseQueue();
  // Runs what is still queued on the thread, then joins it.
  void Join();

  // Queues `task`; false (the task untouched) when the queue is closed.
  bool Post(CefRefPtr<CefTask> task);
  // True on this thread while it runs.
  bool IsCurrent() const;

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<CefRefPtr<CefTask>> queue_;  // Guarded by mutex_.
  bool accepting_ = false;                // Guarded by mutex_.
  bool stopping_ = false;                 // Guarded by mutex_.
  std::thread thread_;

  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;
};

}  // namespace cef_internal

#endif  // CEF_SRC_TASK_THREAD_H_
