/*
 * Looks up windows by scanning what cef_test::ListWindows returns at each call, and reads pages
 * through JavaScript whose results come back as JSON text. Nothing is cached between calls. Failed
 * waits and scripts are recorded as non-fatal expectations, so the caller carries on.
 */
#include "launcher_windows.h"

#include <vector>

#include <gtest/gtest.h>

#include "include/cef_parser.h"
#include "launcher_run.h"

namespace launcher_test {

CefRefPtr<CefBrowser> FindLauncherWindow() {
  const std::string launcher = "orvanti://launcher/launcher.html";
  for (const cef_test::WindowState& window : cef_test::ListWindows()) {
    // A match at position 0 is a prefix test, so a launcher URL with a query or fragment still
    // counts.
    if (window.url.rfind(launcher, 0) == 0)
      return window.browser;
  }
  return nullptr;
}

cef_test::WindowState WindowStateOf(CefRefPtr<CefBrowser> browser) {
  for (const cef_test::WindowState& window : cef_test::ListWindows()) {
    if (window.browser->IsSame(browser))
      return window;
  }
  return cef_test::WindowState();
}

void WaitForDocument(CefRefPtr<CefBrowser> browser) {
  EXPECT_TRUE(cef_test::WaitForLoadFinished(browser, kWaitMs));
  EXPECT_TRUE(cef_test::WaitUntil(
      [&]() {
        std::string state;
        // The script runs only once loading has stopped; its result is JSON, hence the quotes
        // around complete.
        return !browser->IsLoading() &&
               cef_test::RunJavaScript(browser, "document.readyState", &state,
                                       kWaitMs) &&
               state == "\"complete\"";
      },
      kWaitMs));
}

std::string EvaluateIn(CefRefPtr<CefBrowser> browser,
                       const std::string& script) {
  std::string result;
  std::string error;
  // On failure the function still returns whatever result then holds.
  EXPECT_TRUE(
      cef_test::RunJavaScript(browser, script, &result, kWaitMs, &error))
      << script << ": " << error;
  return result;
}

void CloseEveryWindow() {
  for (const cef_test::WindowState& window : cef_test::ListWindows())
    cef_test::CloseWindowAsUser(window.browser);
}

std::string JsonOf(CefRefPtr<CefValue> value) {
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

std::string Quoted(const std::string& text) {
  // The JSON writer does the escaping: a"b becomes "a\"b".
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(text);
  return JsonOf(value);
}

std::function<void(int)> ExpectShutDown(const std::string& workDir) {
  // workDir is captured by copy because the callback runs after this function has returned.
  return [workDir](int result) {
    EXPECT_EQ(result, 0);
    EXPECT_NE(ReadFile(workDir + "/launcher_log.txt").find("Shutting down!"),
              std::string::npos);
  };
}

}  // namespace launcher_test
