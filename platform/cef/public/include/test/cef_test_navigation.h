// Test control: the navigation decisions that a browser's renderer took part
// in (OnBeforeNavigation), so that a test can wait for a decision that
// leaves nothing else to see, such as a cancelled back navigation.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_NAVIGATION_H_
#define CEF_INCLUDE_TEST_CEF_TEST_NAVIGATION_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <string>
#include <vector>

#include "include/cef_browser.h"

namespace cef_test {

struct NavigationDecision {
  std::string url;
  int navigation_type = 0;  // cef_navigation_type_t
  bool cancelled = false;   // by the renderer
};

// The decisions so far for `browser`, in the order they were made. Main
// (UI) thread only.
std::vector<NavigationDecision> NavigationDecisions(
    CefRefPtr<CefBrowser> browser);

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_NAVIGATION_H_
