/*
 * Keeps the process-wide list of live browsers, so code on one thread can look up a browser made
 * on another. Every function takes the same mutex before touching the list, and lookups return
 * counted references that stay valid after a browser is unregistered.
 */
#include "src/browser/browser_registry.h"

#include <algorithm>
#include <mutex>

#include "src/browser/browser_host_impl.h"

namespace cef_internal {

namespace {

std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

std::vector<CefRefPtr<CefBrowserHostImpl>>& Browsers() {
  // Allocated once and never destroyed, so no browser is released by static destruction at exit.
  static auto* browsers = new std::vector<CefRefPtr<CefBrowserHostImpl>>();
  return *browsers;
}

}  // namespace

void RegisterBrowser(CefRefPtr<CefBrowserHostImpl> browser) {
  std::lock_guard<std::mutex> guard(Lock());
  Browsers().push_back(browser);
}

void UnregisterBrowser(int identifier) {
  // std::mutex is not recursive, so a browser destroyed under the lock could deadlock by calling
  // back into the registry.
  CefRefPtr<CefBrowserHostImpl> removed;  // released outside the lock
  {
    std::lock_guard<std::mutex> guard(Lock());
    auto& list = Browsers();
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& b) {
      return b->GetIdentifier() == identifier;
    });
    if (it == list.end())
      return;
    removed = *it;
    list.erase(it);
  }
}

CefRefPtr<CefBrowserHostImpl> FindBrowser(int identifier) {
  std::lock_guard<std::mutex> guard(Lock());
  for (const auto& browser : Browsers()) {
    if (browser->GetIdentifier() == identifier)
      return browser;
  }
  return nullptr;
}

std::vector<CefRefPtr<CefBrowserHostImpl>> AllBrowsers() {
  std::lock_guard<std::mutex> guard(Lock());
  return Browsers();
}

}  // namespace cef_internal
