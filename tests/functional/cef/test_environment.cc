// Starts the context once for the test program and shuts it down at the end.

#include <gtest/gtest.h>

#include "include/cef_app.h"
#include "include/test/cef_test_browser.h"
#include "test_handler.h"

namespace cef_functional {

namespace {

int g_context_initialized = 0;

class TestApp : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnContextInitialized() override { ++g_context_initialized; }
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

}  // namespace cef_functional
