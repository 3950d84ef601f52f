// Thread assertions and deletion traits for objects owned by one thread.

#ifndef CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
#define CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

#define CEF_REQUIRE_UI_THREAD() DCHECK(CefCurrentlyOn(TID_UI))
#define CEF_REQUIRE_IO_THREAD() DCHECK(CefCurrentlyOn(TID_IO))
#define CEF_REQUIRE_FILE_THREAD() DCHECK(CefCurrentlyOn(TID_FILE))

// Traits for base::RefCountedThreadSafe<T, Traits>: the object is deleted on
// `thread`. When the last reference goes on that thread the delete happens at
// once; elsewhere it is posted there. When the post fails (the thread no
// longer exists after CefShutdown) the object is leaked on purpose: deleting
// it on the wrong thread could touch state that thread owns. A build with
// the leak checker tells it so.
template <CefThreadId thread>
struct CefDeleteOnThread {
  template <typename T>
  static void Destruct(const T* x) {
    if (CefCurrentlyOn(thread)) {
      delete x;
    } else {
      // `x` is a plain pointer argument, so the task does not count it.
      if (!CefPostTask(
              thread, base::Bind(&CefDeleteOnThread<thread>::Destruct<T>, x))) {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_ignore_object(x);
#endif
      }
    }
  }
};

struct CefDeleteOnUIThread : public CefDeleteOnThread<TID_UI> {};
struct CefDeleteOnIOThread : public CefDeleteOnThread<TID_IO> {};
struct CefDeleteOnFileThread : public CefDeleteOnThread<TID_FILE> {};

#endif  // CEF_INCLUDE_WRAPPER_CEF_HELPERS_H_
