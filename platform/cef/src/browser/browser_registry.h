// The browsers that are alive (created and not yet past OnBeforeClose).

#ifndef CEF_SRC_BROWSER_BROWSER_REGISTRY_H_
#define CEF_SRC_BROWSER_BROWSER_REGISTRY_H_

#include <vector>

#include "include/internal/cef_ptr.h"

class CefBrowserHostImpl;

namespace cef_internal {

// Any thread. The registry holds a reference to each browser it lists.
void RegisterBrowser(CefRefPtr<CefBrowserHostImpl> browser);
void UnregisterBrowser(int identifier);
CefRefPtr<CefBrowserHostImpl> FindBrowser(int identifier);
// In creation order.
std::vector<CefRefPtr<CefBrowserHostImpl>> AllBrowsers();

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_BROWSER_REGISTRY_H_
