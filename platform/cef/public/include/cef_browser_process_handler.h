// Browser-process events of the application.

#ifndef CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_command_line.h"
#include "include/cef_print_handler.h"
#include "include/internal/cef_types.h"

#include "include/cef_values.h"

class CefBrowserProcessHandler : public virtual CefBase {
 public:
  // Called once on UI when the context is ready (in the first pass of the
  // message loop after CefInitialize).
  virtual void OnContextInitialized() {}

  // Called for each child process before it starts, possibly off UI.
  // Stand-in: the children are the engine's web processes; switches added
  // here are handed to the renderer side as initialisation data.
  virtual void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> /*command_line*/) {}

  // Called on IO for each new renderer process; `extra_info` is read-only
  // here and may be empty.
  virtual void OnRenderProcessThreadCreated(
      CefRefPtr<CefListValue> /*extra_info*/) {}

  virtual CefRefPtr<CefPrintHandler> GetPrintHandler() { return nullptr; }

  // Stand-in: never called; it serves an external message pump, which this
  // platform lacks.
  virtual void OnScheduleMessagePumpWork(int64 /*delay_ms*/) {}
};

#endif  // CEF_INCLUDE_CEF_BROWSER_PROCESS_HANDLER_H_
