// Window handles and the window-creation struct of this platform.

#ifndef CEF_INCLUDE_INTERNAL_CEF_LINUX_H_
#define CEF_INCLUDE_INTERNAL_CEF_LINUX_H_

// The native window.
// Stand-in: the browser's top-level GtkWindow, not an X window id.
typedef void* cef_window_handle_t;

// A native input event: on this platform a GdkEvent*.
typedef union _GdkEvent* cef_event_handle_t;

// The program's arguments, handed to CefExecuteProcess and CefInitialize.
class CefMainArgs {
 public:
  CefMainArgs() = default;
  CefMainArgs(int argc_arg, char** argv_arg) : argc(argc_arg), argv(argv_arg) {}

  int argc = 0;
  char** argv = nullptr;
};

// Zero-initialised; only the size is set by the launcher. No parent gives a
// top-level window.
class CefWindowInfo {
 public:
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  cef_window_handle_t parent_window = nullptr;
  cef_window_handle_t window = nullptr;
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_LINUX_H_
