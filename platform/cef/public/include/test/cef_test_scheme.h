// Test control: the process-wide list of custom schemes. A program registers
// its schemes once, at start-up; tests start each case with an empty list.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_SCHEME_H_
#define CEF_INCLUDE_TEST_CEF_TEST_SCHEME_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include "include/cef_scheme.h"

namespace cef_test {

// Forgets every registered custom scheme. Any thread.
void ResetCustomSchemes();

// A registrar as CefApp::OnRegisterCustomSchemes receives one: it adds to the
// same process-wide list.
CefRefPtr<CefSchemeRegistrar> CreateSchemeRegistrar();

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_SCHEME_H_
