// Test control: shorter time-outs for URL requests, so that tests of a
// stalled server end in about a second.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_URLREQUEST_H_
#define CEF_INCLUDE_TEST_CEF_TEST_URLREQUEST_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <chrono>

namespace cef_test {

// Requests created while it exists give up after `connect` without a
// connection and after `idle` without data.
// The defaults (30 s and 60 s) return when it is destroyed.
class ScopedURLRequestTimeouts {
 public:
  ScopedURLRequestTimeouts(std::chrono::milliseconds connect,
                           std::chrono::milliseconds idle);
  ~ScopedURLRequestTimeouts();

  ScopedURLRequestTimeouts(const ScopedURLRequestTimeouts&) = delete;
  ScopedURLRequestTimeouts& operator=(const ScopedURLRequestTimeouts&) = delete;

 private:
  long saved_connect_ms_;
  long saved_idle_ms_;
};

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_URLREQUEST_H_
