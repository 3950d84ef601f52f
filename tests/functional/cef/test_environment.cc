// Starts the context once for the test program and shuts it down at the end.

#include <glib.h>
#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "include/test/cef_test_browser.h"
#include "test_handler.h"

namespace cef_functional {

namespace {

int g_context_initialized = 0;
int g_child_launches = 0;
std::string g_child_type;

class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnContextInitialized() override { ++g_context_initialized; }
  void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> command_line) override {
    g_child_type = command_line->GetSwitchValue("type");
    command_line->AppendSwitch("testchild");
    ++g_child_launches;
  }
  // A standard scheme for the pages of scheme_tests.cc.
  void OnRegisterCustomSchemes(
      CefRefPtr<CefSchemeRegistrar> registrar) override {
    registrar->AddCustomScheme("tstest", true, false, false);
  }

 private:
  IMPLEMENT_REFCOUNTING(TestApp);
};

class CefEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The file chooser keeps its settings in memory, not in a desktop
    // session's store.
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    CefSettings settings;
    settings.command_line_args_disabled = true;
    settings.log_severity = LOGSEVERITY_WARNING;
    ASSERT_TRUE(CefInitialize(CefMainArgs(), settings, new TestApp(), nullptr));
    ASSERT_TRUE(cef_test::WaitUntil([]() { return g_context_initialized > 0; },
                                    kTimeoutMs));
  }
  void TearDown() override { CefShutdown(); }
};

const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CefEnvironment());

}  // namespace

int ContextInitializedCount() {
  return g_context_initialized;
}

int ChildProcessLaunches(std::string* type) {
  *type = g_child_type;
  return g_child_launches;
}

}  // namespace cef_functional
