#include "src/base/browser_threads.h"

#include <glib.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "include/base/cef_logging.h"
#include "src/base/task_thread.h"

namespace cef_internal {

namespace {

// UI tasks wait in our own FIFO; each post attaches one GLib source to the
// default main context that runs the oldest waiting task. The order is the
// queue's, whatever order GLib dispatches equal sources in.
struct UIThreadState {
  std::mutex mutex;
  bool started = false;    // Between Start and the end of Stop.
  bool accepting = false;  // Posts succeed.
  std::thread::id ui_thread;
  std::deque<CefRefPtr<CefTask>> queue;
  std::vector<GMainLoop*> loops;  // RunUILoop calls, innermost last.
};

// Never destroyed: threads of the embedder may post while the process exits.
UIThreadState& UI() {
  static UIThreadState* state = new UIThreadState();
  return *state;
}
TaskThread& IOThread() {
  static TaskThread* thread = new TaskThread("cef-io");
  return *thread;
}
TaskThread& FileThread() {
  static TaskThread* thread = new TaskThread("cef-file");
  return *thread;
}

TaskThread* WorkerFor(CefThreadId thread) {
  switch (thread) {
    case TID_IO:
      return &IOThread();
    case TID_FILE:
      return &FileThread();
    default:
      return nullptr;
  }
}

gboolean RunOneUITask(gpointer) {
  UIThreadState& ui = UI();
  CefRefPtr<CefTask> task;
  {
    std::lock_guard<std::mutex> lock(ui.mutex);
    // Empty when StopBrowserThreads already ran what this source was for.
    if (ui.queue.empty())
      return G_SOURCE_REMOVE;
    task = std::move(ui.queue.front());
    ui.queue.pop_front();
  }
  task->Execute();
  return G_SOURCE_REMOVE;  // `task` is released here, on the UI thread.
}

bool PostUITask(CefRefPtr<CefTask> task) {
  UIThreadState& ui = UI();
  {
    std::lock_guard<std::mutex> lock(ui.mutex);
    if (!ui.accepting)
      return false;
    ui.queue.push_back(std::move(task));
  }
  GSource* source = g_idle_source_new();
  // Idle priority would starve tasks behind a busy GTK; run them with events.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, RunOneUITask, nullptr, nullptr);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
  return true;
}

// Threads whose posts fail for a test, by bit (1 << CefThreadId).
std::atomic<unsigned> g_refused_posts{0};

bool PostsRefused(CefThreadId thread) {
  return (g_refused_posts.load() >> static_cast<unsigned>(thread)) & 1u;
}

}  // namespace

void SetPostsRefused(CefThreadId thread, bool refused) {
  const unsigned bit = 1u << static_cast<unsigned>(thread);
  if (refused)
    g_refused_posts.fetch_or(bit);
  else
    g_refused_posts.fetch_and(~bit);
}

bool StartBrowserThreads() {
  UIThreadState& ui = UI();
  {
    std::lock_guard<std::mutex> lock(ui.mutex);
    if (ui.started)
      return false;
    ui.started = true;
    ui.accepting = true;
    ui.ui_thread = std::this_thread::get_id();
  }
  IOThread().Start();
  FileThread().Start();
  return true;
}

void StopBrowserThreads() {
  UIThreadState& ui = UI();
  std::deque<CefRefPtr<CefTask>> pending;
  {
    std::lock_guard<std::mutex> lock(ui.mutex);
    if (!ui.started)
      return;
    DCHECK(ui.ui_thread == std::this_thread::get_id())
        << "StopBrowserThreads belongs on the UI thread";
    ui.accepting = false;
    pending.swap(ui.queue);
  }
  IOThread().CloseQueue();
  FileThread().CloseQueue();

  // UI still exists while its last tasks run, so CefCurrentlyOn(TID_UI)
  // holds inside them; their own posts fail.
  while (!pending.empty()) {
    CefRefPtr<CefTask> task = std::move(pending.front());
    pending.pop_front();
    task->Execute();
  }

  IOThread().Join();
  FileThread().Join();

  std::lock_guard<std::mutex> lock(ui.mutex);
  ui.started = false;
  ui.ui_thread = std::thread::id();
}

bool BrowserThreadsRunning() {
  UIThreadState& ui = UI();
  std::lock_guard<std::mutex> lock(ui.mutex);
  return ui.accepting;
}

bool PostBrowserTask(CefThreadId thread, CefRefPtr<CefTask> task) {
  if (!task || PostsRefused(thread))
    return false;
  if (thread == TID_UI)
    return PostUITask(std::move(task));
  TaskThread* worker = WorkerFor(thread);
  return worker && worker->Post(std::move(task));
}

bool CurrentlyOnBrowserThread(CefThreadId thread) {
  if (thread == TID_UI) {
    UIThreadState& ui = UI();
    std::lock_guard<std::mutex> lock(ui.mutex);
    return ui.started && ui.ui_thread == std::this_thread::get_id();
  }
  TaskThread* worker = WorkerFor(thread);
  return worker && worker->IsCurrent();
}

void RunUILoop() {
  GMainLoop* loop = g_main_loop_new(g_main_context_default(), FALSE);
  {
    std::lock_guard<std::mutex> lock(UI().mutex);
    UI().loops.push_back(loop);
  }
  g_main_loop_run(loop);
  {
    std::lock_guard<std::mutex> lock(UI().mutex);
    UI().loops.pop_back();
  }
  g_main_loop_unref(loop);
}

void QuitUILoop() {
  std::lock_guard<std::mutex> lock(UI().mutex);
  if (!UI().loops.empty())
    g_main_loop_quit(UI().loops.back());
}

}  // namespace cef_internal
