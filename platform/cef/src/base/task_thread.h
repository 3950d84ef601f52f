// A thread with a FIFO queue of CefTasks: the body of TID_IO and TID_FILE.

#ifndef CEF_SRC_BASE_TASK_THREAD_H_
#define CEF_SRC_BASE_TASK_THREAD_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "include/cef_task.h"

namespace cef_internal {

class TaskThread {
 public:
  // Another source of work that shares the thread between its tasks (the
  // URL service's transfers on IO), so that work started by a task and the
  // events it waits for are handled on the same thread, without a hand-over
  // to a thread of their own. Every call but Wake runs on the thread.
  class Pump {
   public:
    // After every batch of tasks: does the work that is due. Returns how
    // long the thread may sleep in Sleep before the next call, in
    // milliseconds, or -1 when the pump waits for nothing and the thread
    // sleeps as it would without it.
    virtual long DoWork() = 0;
    // Sleeps until the pump's own events, a Wake, or `timeout_ms`.
    virtual void Sleep(long timeout_ms) = 0;
    // Any thread: ends the Sleep under way, or the next one, at once.
    virtual void Wake() = 0;
    // The thread ends: its queue is drained, nothing runs on it after this
    // call, and the pump is no longer attached.
    virtual void OnThreadEnd() = 0;

   protected:
    virtual ~Pump() = default;
  };

  // `name` (at most 15 characters) is the thread's name in the system's
  // tools (top, perf), so that a profile tells the threads apart.
  explicit TaskThread(const char* name);
  ~TaskThread();

  // Starts the thread; the queue accepts tasks from now on.
  void Start();
  // Refuses new tasks from now on; called for every thread before any is
  // joined, so that shutdown closes all queues at one instant.
  void CloseQueue();
  // Runs what is still queued on the thread, then joins it.
  void Join();

  // Queues `task`; false (the task untouched) when the queue is closed.
  // Wakes the thread only when it sleeps.
  bool Post(CefRefPtr<CefTask> task);
  // True on this thread while it runs.
  bool IsCurrent() const;
  // The task thread the caller runs on, or null.
  static TaskThread* Current();

  // On this thread: `pump` shares it from now on until the thread ends.
  void SetPump(Pump* pump);

 private:
  // How the thread waits, so that a post wakes it the right way, and only
  // once per sleep.
  enum class Sleeping { kNo, kOnQueue, kInPump, kWoken };

  void Run();
  // With mutex_ held: how the thread sleeps, marked as woken, so that the
  // caller wakes it that way, once, after releasing mutex_.
  Sleeping TakeSleeper();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<CefRefPtr<CefTask>> queue_;  // Guarded by mutex_.
  bool accepting_ = false;                // Guarded by mutex_.
  bool stopping_ = false;                 // Guarded by mutex_.
  Sleeping sleeping_ = Sleeping::kNo;     // Guarded by mutex_.
  Pump* pump_ = nullptr;                  // Guarded by mutex_.
  const char* const name_;
  std::thread thread_;

  TaskThread(const TaskThread&) = delete;
  TaskThread& operator=(const TaskThread&) = delete;
};

}  // namespace cef_internal

#endif  // CEF_SRC_BASE_TASK_THREAD_H_
