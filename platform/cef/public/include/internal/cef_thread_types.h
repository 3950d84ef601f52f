// The browser-process thread identifiers that CefPostTask and CefCurrentlyOn
// take.

#ifndef CEF_INCLUDE_INTERNAL_CEF_THREAD_TYPES_H_
#define CEF_INCLUDE_INTERNAL_CEF_THREAD_TYPES_H_

typedef enum {
  // The browser's main thread: the GLib main context of the thread that
  // initialised CEF.
  TID_UI = 0,
  // Named for completeness; the stand-in has none of these threads, so posts
  // to them fail.
  TID_DB = 1,
  // Blocking file work.
  TID_FILE = 2,
  TID_FILE_USER_BLOCKING = 3,
  TID_PROCESS_LAUNCHER = 4,
  TID_CACHE = 5,
  // Network and resource work.
  TID_IO = 6,
  // A renderer process's main thread.
  TID_RENDERER = 7,
} cef_thread_id_t;

typedef cef_thread_id_t CefThreadId;

#endif  // CEF_INCLUDE_INTERNAL_CEF_THREAD_TYPES_H_
