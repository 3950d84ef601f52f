// Small waits and lookups on the launcher's windows for the functional
// tests that run the launcher in a child (launcher_run.h). UI thread only.

#ifndef TESTS_FUNCTIONAL_LAUNCHER_LAUNCHER_WINDOWS_H_
#define TESTS_FUNCTIONAL_LAUNCHER_LAUNCHER_WINDOWS_H_

#include <functional>
#include <string>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "include/test/cef_test_browser.h"

namespace launcher_test {

// The time-out of every wait, in milliseconds.
constexpr int kWaitMs = 20000;

// The open launcher window's browser, or null.
CefRefPtr<CefBrowser> FindLauncherWindow();
// The state of `browser`'s window; an empty state when it is gone.
cef_test::WindowState WindowStateOf(CefRefPtr<CefBrowser> browser);
// Waits until `browser` has loaded its first document completely.
void WaitForDocument(CefRefPtr<CefBrowser> browser);
// The value of `script` in the page as JSON.
std::string EvaluateIn(CefRefPtr<CefBrowser> browser,
                       const std::string& script);
// Closes every window as the user would.
void CloseEveryWindow();

// `value` as compact JSON, and `text` as a JSON string literal.
std::string JsonOf(CefRefPtr<CefValue> value);
std::string Quoted(const std::string& text);

// A LauncherRun::after that expects RunLauncher to have returned 0 and the
// launcher to have said "Shutting down!" in its log in `workDir`.
std::function<void(int)> ExpectShutDown(const std::string& workDir);

}  // namespace launcher_test

#endif  // TESTS_FUNCTIONAL_LAUNCHER_LAUNCHER_WINDOWS_H_
