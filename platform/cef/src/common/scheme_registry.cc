#include "src/common/scheme_registry.h"

#include <map>
#include <mutex>
#include <utility>

#include "include/base/cef_logging.h"
#include "src/base/string_util.h"

namespace cef_internal {

namespace {

// Schemes the engine handles itself; they cannot be registered again.
const char* const kBuiltInSchemes[] = {
    "http",       "https",  "ws",         "wss",   "ftp",
    "file",       "about",  "blob",       "data",  "view-source",
    "javascript", "chrome", "filesystem", "mailto"};

// The built-in schemes whose URLs have a host and a path.
const char* const kBuiltInStandardSchemes[] = {"http", "https", "ws",
                                               "wss",  "ftp",   "file"};

bool IsValidSchemeName(const std::string& name) {
  if (name.empty() || !((name[0] >= 'a' && name[0] <= 'z')))
    return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '-' || c == '.';
    if (!ok)
      return false;
  }
  return true;
}

// Process-wide state; any thread.
struct Registry {
  std::mutex lock;
  std::vector<CustomScheme> schemes;
  // (scheme, domain) -> factory; the empty domain covers every host.
  std::map<std::pair<std::string, std::string>,
           CefRefPtr<CefSchemeHandlerFactory>>
      factories;
};

Registry& GetRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

const CustomScheme* FindLocked(const Registry& registry,
                               const std::string& name) {
  for (const CustomScheme& scheme : registry.schemes) {
    if (scheme.name == name)
      return &scheme;
  }
  return nullptr;
}

class SchemeRegistrarImpl : public CefSchemeRegistrar {
 public:
  SchemeRegistrarImpl() = default;

  bool AddCustomScheme(const CefString& scheme_name,
                       bool is_standard,
                       bool is_local,
                       bool is_display_isolated) override {
    std::string name = ToLowerAscii(scheme_name.ToString());
    if (!IsValidSchemeName(name)) {
      LOG(ERROR) << "Invalid custom scheme name \"" << scheme_name.ToString()
                 << "\"";
      return false;
    }
    for (const char* built_in : kBuiltInSchemes) {
      if (name == built_in)
        return false;
    }
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (FindLocked(registry, name))
      return false;
    CustomScheme scheme;
    scheme.name = name;
    scheme.is_standard = is_standard;
    scheme.is_local = is_local;
    scheme.is_display_isolated = is_display_isolated;
    registry.schemes.push_back(scheme);
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(SchemeRegistrarImpl);
};

}  // namespace

CefRefPtr<CefSchemeRegistrar> CreateSchemeRegistrar() {
  return new SchemeRegistrarImpl();
}

std::vector<CustomScheme> GetCustomSchemes() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.schemes;
}

bool IsCustomScheme(const std::string& scheme) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  return FindLocked(registry, ToLowerAscii(scheme)) != nullptr;
}

bool IsStandardCustomScheme(const std::string& scheme) {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  const CustomScheme* found = FindLocked(registry, ToLowerAscii(scheme));
  return found && found->is_standard;
}

bool IsStandardScheme(const std::string& scheme) {
  std::string lower = ToLowerAscii(scheme);
  for (const char* built_in : kBuiltInStandardSchemes) {
    if (lower == built_in)
      return true;
  }
  return IsStandardCustomScheme(lower);
}

CefRefPtr<CefSchemeHandlerFactory> FindSchemeHandlerFactory(
    const std::string& scheme,
    const std::string& host) {
  std::string lower_scheme = ToLowerAscii(scheme);
  bool standard = IsStandardScheme(lower_scheme);
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  if (standard && !host.empty()) {
    auto it = registry.factories.find({lower_scheme, ToLowerAscii(host)});
    if (it != registry.factories.end())
      return it->second;
  }
  auto it = registry.factories.find({lower_scheme, std::string()});
  return it != registry.factories.end() ? it->second : nullptr;
}

void ClearCustomSchemes() {
  Registry& registry = GetRegistry();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.schemes.clear();
}

}  // namespace cef_internal

bool CefRegisterSchemeHandlerFactory(
    const CefString& scheme_name,
    const CefString& domain_name,
    CefRefPtr<CefSchemeHandlerFactory> factory) {
  using cef_internal::ToLowerAscii;
  std::string scheme = ToLowerAscii(scheme_name.ToString());
  if (scheme.empty())
    return false;
  // The domain only counts for standard schemes.
  std::string domain = cef_internal::IsStandardScheme(scheme)
                           ? ToLowerAscii(domain_name.ToString())
                           : std::string();
  cef_internal::Registry& registry = cef_internal::GetRegistry();
  // The replaced factory is released outside the lock: its destructor may
  // call back in.
  CefRefPtr<CefSchemeHandlerFactory> old;
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    auto key = std::make_pair(scheme, domain);
    auto it = registry.factories.find(key);
    if (it != registry.factories.end()) {
      old = it->second;
      registry.factories.erase(it);
    }
    if (factory)
      registry.factories[key] = factory;
  }
  return true;
}

bool CefClearSchemeHandlerFactories() {
  cef_internal::Registry& registry = cef_internal::GetRegistry();
  std::map<std::pair<std::string, std::string>,
           CefRefPtr<CefSchemeHandlerFactory>>
      old;
  {
    std::lock_guard<std::mutex> guard(registry.lock);
    old.swap(registry.factories);
  }
  return true;
}
