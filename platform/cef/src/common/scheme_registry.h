// The custom schemes registered through CefSchemeRegistrar, which schemes
// are standard (built in or registered so), and the scheme handler factories
// registered with CefRegisterSchemeHandlerFactory. The browser side asks here
// which schemes to hand to the browser engine and which factory serves a
// request; URL canonicalisation asks which URLs have a host and a path.

#ifndef CEF_SRC_COMMON_SCHEME_REGISTRY_H_
#define CEF_SRC_COMMON_SCHEME_REGISTRY_H_

#include <string>
#include <vector>

#include "include/cef_scheme.h"

namespace cef_internal {

struct CustomScheme {
  std::string name;  // lower-case
  bool is_standard = false;
  bool is_local = false;
  bool is_display_isolated = false;
};

// A registrar for CefApp::OnRegisterCustomSchemes. Every registrar adds to
// the same process-wide list.
CefRefPtr<CefSchemeRegistrar> CreateSchemeRegistrar();

// The custom schemes registered so far, in registration order.
std::vector<CustomScheme> GetCustomSchemes();

// True when `scheme` (any case) was registered as a custom scheme.
bool IsCustomScheme(const std::string& scheme);

// True when `scheme` was registered as a standard custom scheme.
bool IsStandardCustomScheme(const std::string& scheme);

// True (any case) for the built-in standard schemes and for custom schemes
// registered as standard.
bool IsStandardScheme(const std::string& scheme);

// The factory for a request of `scheme` to `host`: the one registered for
// that host, else the one registered for every host (empty domain); the host
// is not looked at for schemes that are not standard. Empty when none.
CefRefPtr<CefSchemeHandlerFactory> FindSchemeHandlerFactory(
    const std::string& scheme,
    const std::string& host);

// Forgets the registered custom schemes, for the test controls: a program
// registers its schemes once, at start-up.
void ClearCustomSchemes();

}  // namespace cef_internal

#endif  // CEF_SRC_COMMON_SCHEME_REGISTRY_H_
