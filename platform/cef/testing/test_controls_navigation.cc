/*
 * Returns a copy of the navigation decisions recorded under a browser's identifier, or an empty
 * list for a null browser or one without records.
 */
#include "include/test/cef_test_navigation.h"

#include "testing/test_controls_state.h"

namespace cef_test {

std::vector<NavigationDecision> NavigationDecisions(
    CefRefPtr<CefBrowser> browser) {
  if (!browser)
    return {};
  auto& navigations = cef_test_internal::GetState().navigations;
  auto it = navigations.find(browser->GetIdentifier());
  return it == navigations.end() ? std::vector<NavigationDecision>()
                                 : it->second;
}

}  // namespace cef_test
