/*
 * Brings the browser process's global state up and down: logging, GTK, the browser threads and the
 * web context. CefInitialize fills the file-level variables that the small accessors hand out,
 * CefRunMessageLoop refuses to run without them, and CefShutdown ends the state for good, as a
 * second CefInitialize is turned down. CefSettings carries the options in and owns deep copies of
 * its strings.
 */
#include "src/browser/app_context.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "include/base/cef_logging.h"
#include "include/cef_task.h"
#include "src/base/browser_threads.h"
#include "src/base/log_sink.h"
#include "src/browser/gtk_util.h"
#include "src/browser/webkit_context.h"
#include "src/common/scheme_registry.h"
#include "src/renderer/renderer_process.h"

namespace {

// Written on the main thread by CefInitialize/CefShutdown only.
std::atomic<bool> g_initialized{false};
// Set once GTK has started and never reset, so initialization cannot follow a shutdown. A
// CefInitialize that fails earlier leaves it false and may be tried again.
bool g_ever_initialized = false;
// Null until CefInitialize creates it; still set after CefShutdown.
WebKitWebContext* g_web_context = nullptr;
CefRefPtr<CefApp> g_app;

int MinLogLevelFor(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE:
      return cef::logging::LOG_VERBOSE;
    case LOGSEVERITY_WARNING:
      return cef::logging::LOG_WARNING;
    case LOGSEVERITY_ERROR:
      return cef::logging::LOG_ERROR;
    case LOGSEVERITY_DISABLE:
      // FATAL lines are still written: they end the process.
      return cef::logging::LOG_FATAL;
    case LOGSEVERITY_DEFAULT:
    case LOGSEVERITY_INFO:
    default:
      return cef::logging::LOG_INFO;
  }
}

// The --log-severity value the web processes are given.
const char* SeverityName(cef_log_severity_t severity) {
  switch (severity) {
    case LOGSEVERITY_VERBOSE:
      return "verbose";
    case LOGSEVERITY_WARNING:
      return "warning";
    case LOGSEVERITY_ERROR:
      return "error";
    case LOGSEVERITY_DISABLE:
      return "disable";
    // Default, info and unknown values all give "info", in step with MinLogLevelFor.
    default:
      return "info";
  }
}

}  // namespace

namespace cef_internal {

bool IsContextInitialized() {
  return g_initialized.load();
}

bool IsMainThread() {
  return CefCurrentlyOn(TID_UI);
}

WebKitWebContext* GetWebContext() {
  return g_web_context;
}

// Null before CefInitialize and again after CefShutdown.
CefRefPtr<CefApp> GetApplication() {
  return g_app;
}

}  // namespace cef_internal

// Zeroing gives each string a null buffer and a null dtor, a state that cef_string_clear accepts.
CefSettings::CefSettings() {
  std::memset(static_cast<cef_settings_t*>(this), 0, sizeof(cef_settings_t));
  size = sizeof(cef_settings_t);
}

// The default constructor runs first because operator= clears the strings, which must not hold
// garbage by then.
CefSettings::CefSettings(const CefSettings& other) : CefSettings() {
  *this = other;
}

CefSettings& CefSettings::operator=(const CefSettings& other) {
  // Without this test, self-assignment would clear the strings before copying them.
  if (this == &other)
    return *this;
  // The two arrays are paired by index and must keep the same order. A new string field belongs in
  // both and in the destructor.
  cef_string_t* mine[] = {&browser_subprocess_path, &cache_path, &locale,
                          &log_file};
  const cef_string_t* theirs[] = {&other.browser_subprocess_path,
                                  &other.cache_path, &other.locale,
                                  &other.log_file};
  for (cef_string_t* s : mine)
    cef_string_clear(s);
  no_sandbox = other.no_sandbox;
  multi_threaded_message_loop = other.multi_threaded_message_loop;
  command_line_args_disabled = other.command_line_args_disabled;
  log_severity = other.log_severity;
  // An unset string, null with length 0, is copied as an allocated empty one.
  for (size_t i = 0; i < sizeof(mine) / sizeof(mine[0]); ++i)
    cef_string_set(theirs[i]->str, theirs[i]->length, mine[i]);
  return *this;
}

CefSettings::~CefSettings() {
  cef_string_clear(&browser_subprocess_path);
  cef_string_clear(&cache_path);
  cef_string_clear(&locale);
  cef_string_clear(&log_file);
}

// Returns -1 when no argument starts with "--type=", which tells the caller that this is the
// browser process and it should carry on. Any other result is an exit code. The first such
// argument decides.
int CefExecuteProcess(const CefMainArgs& args,
                      CefRefPtr<CefApp> application,
                      void* /*windows_sandbox_info*/) {
  for (int i = 1; i < args.argc; ++i) {
    if (args.argv[i] && std::strncmp(args.argv[i], "--type=", 7) == 0) {
      // The renderer role is taken only when a web extension is pending; the same argument without
      // one ends in the error below.
      if (std::strcmp(args.argv[i], "--type=renderer") == 0 &&
          cef_internal::HasPendingWebExtension()) {
        return cef_internal::RunRendererProcess(args, application);
      }
      LOG(ERROR) << "Sub-processes are the browser engine's own; "
                 << args.argv[i] << " is not started here";
      return 1;
    }
  }
  return -1;
}

bool CefInitialize(const CefMainArgs& args,
                   const CefSettings& settings,
                   CefRefPtr<CefApp> application,
                   void* /*windows_sandbox_info*/) {
  if (g_ever_initialized) {
    LOG(ERROR) << "CefInitialize may be called once per process";
    return false;
  }
  if (settings.multi_threaded_message_loop) {
    LOG(ERROR) << "multi_threaded_message_loop is not supported";
    return false;
  }
  // Logging is set up before GTK so that a missing display is reported in the chosen file.
  // CefString wraps a non-const struct, hence the cast; the setting is only read.
  cef_internal::SetLogFile(
      CefString(const_cast<cef_string_t*>(&settings.log_file)).ToString());
  cef_internal::SetMinLogLevel(MinLogLevelFor(settings.log_severity));

  int argc = args.argc;
  char** argv = args.argv;
  // GTK removes the options it handles, so it gets the local argc and argv, and the command line
  // below is built from what remains. Unlike gtk_init, this call returns when there is no display.
  if (!gtk_init_check(argv ? &argc : nullptr, argv ? &argv : nullptr)) {
    LOG(ERROR) << "No display: the browser cannot start";
    return false;
  }

  g_ever_initialized = true;
  g_app = application;

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  if (!settings.command_line_args_disabled && argv)
    command_line->InitFromArgv(argc, argv);
  if (application) {
    application->OnBeforeCommandLineProcessing(CefString(), command_line);
    // Both hooks run before the browser threads start and while GetWebContext still returns null,
    // so they must not rely on either.
    application->OnRegisterCustomSchemes(cef_internal::CreateSchemeRegistrar());
  }
  cef_internal::StartBrowserThreads();

  // No cache path: like an incognito profile, nothing is kept on disk.
  g_web_context = webkit_web_context_new_ephemeral();
  cef_internal::ChildProcessSettings child;
  child.helper_path =
      CefString(const_cast<cef_string_t*>(&settings.browser_subprocess_path))
          .ToString();
  child.log_file =
      CefString(const_cast<cef_string_t*>(&settings.log_file)).ToString();
  child.log_severity = SeverityName(settings.log_severity);
  cef_internal::ConnectWebContext(g_web_context, child);
  // Set only after the threads and the web context are up, so that IsContextInitialized implies
  // both.
  g_initialized = true;

  CefRefPtr<CefBrowserProcessHandler> handler =
      application ? application->GetBrowserProcessHandler() : nullptr;
  if (handler) {
    // The lambda holds its own reference to the handler. It checks the context again because
    // CefShutdown may come before the main loop gets to it.
    cef_internal::RunLaterOnMainLoop([handler]() {
      if (cef_internal::IsContextInitialized())
        handler->OnContextInitialized();
    });
  }
  return true;
}

void CefRunMessageLoop() {
  if (!cef_internal::IsContextInitialized() || !cef_internal::IsMainThread()) {
    LOG(ERROR) << "CefRunMessageLoop needs the main thread of a live context";
    return;
  }
  cef_internal::RunUILoop();
}

void CefQuitMessageLoop() {
  cef_internal::QuitUILoop();
}

void CefDoMessageLoopWork() {
  LOG(ERROR) << "CefDoMessageLoopWork is not supported: use CefRunMessageLoop";
}

// A call without a live context, such as a second one, or from another thread is silently ignored.
void CefShutdown() {
  if (!cef_internal::IsContextInitialized() || !cef_internal::IsMainThread())
    return;
  // The flag falls first, so work that still runs while the threads stop sees the context as gone.
  // The application is released only afterwards, so that such work can still reach it.
  g_initialized = false;
  cef_internal::StopBrowserThreads();
  g_app = nullptr;
  // The web context stays: the engine does not support tearing it down
  // while its web processes may still answer.
  cef_internal::SetLogFile(std::string());
}
