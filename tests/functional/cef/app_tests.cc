// The context's life in one process: CefInitialize, the message loop and
// CefShutdown.

#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>
#include <iterator>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_client.h"
#include "include/test/cef_test_log.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_support/scoped_temp_dir.h"

namespace {

// Takes one process through a whole CEF context: the child-process check, CefInitialize, a run of
// the message loop, and CefShutdown. CountingApp is handed to CefInitialize and notes its
// callbacks in public fields, which the test reads between the stages. The stages share one
// context and one log file, so they sit in a single test and depend on their order. The quit task
// has to be posted before the loop starts, and the log is read back after shutdown.
class CountingApp : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    ++handler_asked;
    // The app is its own browser-process handler, so OnContextInitialized arrives on the object
    // whose fields the test reads.
    return this;
  }
  void OnBeforeCommandLineProcessing(
      const CefString& process_type,
      CefRefPtr<CefCommandLine> /*command_line*/) override {
    ++command_line_seen;
    // An empty process type stands for the browser process; child processes are given a name.
    process_type_was_empty = process_type.empty();
  }
  void OnRegisterCustomSchemes(
      CefRefPtr<CefSchemeRegistrar> registrar) override {
    schemes_registered =
        registrar->AddCustomScheme("apptest", true, false, false);
  }
  void OnContextInitialized() override {
    ++context_initialized;
    // Sampled inside the callback, because the thread cannot be told afterwards.
    on_ui = CefCurrentlyOn(TID_UI);
  }

  int handler_asked = 0;
  int command_line_seen = 0;
  bool process_type_was_empty = false;
  bool schemes_registered = false;
  int context_initialized = 0;
  bool on_ui = false;

 private:
  IMPLEMENT_REFCOUNTING(CountingApp);
};

TEST(CefAppTest, InitializeRunQuitAndShutdown) {
  char program[] = "cef_app_tests";
  // The array ends in a null pointer as main's does; argc is 1 and leaves it out.
  char* argv[] = {program, nullptr};
  CefMainArgs args(1, argv);
  // With no process type on the command line this is the browser process, so the call returns -1
  // at once instead of running a child.
  EXPECT_EQ(CefExecuteProcess(args, nullptr, nullptr), -1);

  CefRefPtr<CountingApp> app = new CountingApp();
  CefSettings settings;
  settings.command_line_args_disabled = true;
  settings.log_severity = LOGSEVERITY_WARNING;
  tessaline_test::ScopedTempDir folder("cef_app");
  const std::string log_path = (folder.path() / "log.txt").string();
  // The temporary stream closes at the end of the statement, so the line is on disk before
  // CefInitialize sees the file.
  std::ofstream(log_path) << "kept\n";
  CefString(&settings.log_file) = log_path;
  ASSERT_TRUE(CefInitialize(args, settings, app.get(), nullptr));
  // The log file is appended to, from the minimum severity up.
  LOG(INFO) << "below the minimum";
  LOG(WARNING) << "written to the file";
  // Checked before the loop has run: these callbacks come inside CefInitialize itself.
  EXPECT_EQ(app->command_line_seen, 1);
  EXPECT_TRUE(app->process_type_was_empty);
  EXPECT_TRUE(app->schemes_registered);
  // A second start is refused.
  {
    cef_test::ScopedLogCapture log;
    EXPECT_FALSE(CefInitialize(args, settings, app.get(), nullptr));
  }

  // OnContextInitialized comes in the loop's first pass, on UI; a task
  // posted to IO that posts CefQuitMessageLoop back to UI ends the loop.
  bool quit_task_ran = false;
  // The lambdas hold a reference to a local variable, which outlives them because the loop runs
  // inside this function.
  ASSERT_TRUE(CefPostTask(TID_IO, base::Bind([&quit_task_ran]() {
                            CefPostTask(TID_UI, base::Bind([&quit_task_ran]() {
                                          quit_task_ran = true;
                                          CefQuitMessageLoop();
                                        }));
                          })));
  // A guard that ends a loop which would otherwise never return.
  bool guard_fired = false;
  guint guard = g_timeout_add_seconds(
      20,
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        CefQuitMessageLoop();
        return G_SOURCE_REMOVE;
      },
      &guard_fired);
  CefRunMessageLoop();
  EXPECT_FALSE(guard_fired);
  // A guard that fired has already removed its source by returning G_SOURCE_REMOVE, and its id
  // must not be removed again.
  if (!guard_fired)
    g_source_remove(guard);
  EXPECT_TRUE(quit_task_ran);
  EXPECT_EQ(app->context_initialized, 1);
  EXPECT_TRUE(app->on_ui);
  // Still 1 after the refused second start and the loop: the handler was asked for once.
  EXPECT_EQ(app->handler_asked, 1);

  CefShutdown();
  {
    std::ifstream file(log_path);
    std::string text((std::istreambuf_iterator<char>(file)),
                     std::istreambuf_iterator<char>());
    // rfind with position 0 can match only at the start, so 0 means the old line still comes
    // first.
    EXPECT_EQ(text.rfind("kept\n", 0), 0u) << text;
    EXPECT_NE(text.find("written to the file"), std::string::npos) << text;
    EXPECT_EQ(text.find("below the minimum"), std::string::npos) << text;
  }
  // After shutdown posts fail and the context is gone.
  EXPECT_FALSE(CefPostTask(TID_UI, base::Bind([]() {})));
  EXPECT_FALSE(CefPostTask(TID_IO, base::Bind([]() {})));
  CefWindowInfo info;
  EXPECT_FALSE(CefBrowserHost::CreateBrowserSync(
      info, nullptr, "about:blank", CefBrowserSettings(), nullptr));
}

}  // namespace
