// The browser process's task threads: UI on the GLib default main context of
// the thread that starts them, IO and FILE as threads of their own.

#ifndef CEF_SRC_BASE_BROWSER_THREADS_H_
#define CEF_SRC_BASE_BROWSER_THREADS_H_

#include "include/cef_task.h"

namespace cef_internal {

// Called by CefInitialize on the main thread, which becomes TID_UI; starts
// IO and FILE. Returns false (and changes nothing) when already started.
bool StartBrowserThreads();

// Called by CefShutdown on the UI thread. From the first instant every post
// fails. Tasks that were accepted before still run, each on its own thread:
// the UI tasks inside this call, in order, and IO and FILE drain their queues
// before they are joined. A task that posts during that drain gets false, so
// nothing waits on a thread that is going away. Afterwards CefCurrentlyOn is
// false for every thread. A later StartBrowserThreads starts afresh.
void StopBrowserThreads();

// True between StartBrowserThreads and StopBrowserThreads.
bool BrowserThreadsRunning();

// Posts for CefPostTask; false when `thread` does not exist now, or while
// posts to it are refused.
bool PostBrowserTask(CefThreadId thread, CefRefPtr<CefTask> task);
// While set, every post to `thread` fails as it does while the browser
// shuts down; the thread goes on running what it already has. For the test
// control cef_test::ScopedRefusedPosts. Any thread.
void SetPostsRefused(CefThreadId thread, bool refused);
bool CurrentlyOnBrowserThread(CefThreadId thread);

// A GMainLoop over the default main context, for CefRunMessageLoop and
// CefQuitMessageLoop. RunUILoop runs on the UI thread until QuitUILoop is
// called (from a UI task or any other thread); a quit with no loop running
// is ignored. Loops nest: a quit ends the innermost.
void RunUILoop();
void QuitUILoop();

}  // namespace cef_internal

#endif  // CEF_SRC_BASE_BROWSER_THREADS_H_
