// The test control of include/test/cef_test_urlrequest.h.

#include <algorithm>

#include "include/test/cef_test_urlrequest.h"
#include "src/net/curl_service.h"

namespace cef_test {

ScopedURLRequestTimeouts::ScopedURLRequestTimeouts(
    std::chrono::milliseconds connect,
    std::chrono::milliseconds idle) {
  // Read before the new limits are set, because the destructor restores this pair.
  cef_internal::CurlTimeouts saved = cef_internal::GetCurlTimeouts();
  saved_connect_ms_ = saved.connect_ms;
  saved_idle_ms_ = saved.idle_ms;
  // Both limits are raised to at least 1, so a duration of 0 or -5 ms is passed on as 1.
  cef_internal::SetCurlTimeouts(cef_internal::CurlTimeouts{
      std::max<long>(1, static_cast<long>(connect.count())),
      std::max<long>(1, static_cast<long>(idle.count()))});
}

// Nested scopes must end in reverse order, or an inner scope's saved limits outlast the outer one.
ScopedURLRequestTimeouts::~ScopedURLRequestTimeouts() {
  cef_internal::SetCurlTimeouts(
      cef_internal::CurlTimeouts{saved_connect_ms_, saved_idle_ms_});
}

}  // namespace cef_test
