// The test controls of include/test/cef_test_scheme.h.

#include "include/test/cef_test_scheme.h"

#include "src/common/scheme_registry.h"

namespace cef_test {

void ResetCustomSchemes() {
  cef_internal::ClearCustomSchemes();
}

CefRefPtr<CefSchemeRegistrar> CreateSchemeRegistrar() {
  return cef_internal::CreateSchemeRegistrar();
}

}  // namespace cef_test
