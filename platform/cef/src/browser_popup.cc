/*
 * Defines RequestPopup with an empty body, so calling it has no effect.
 */
#include "src/browser_popup.h"

#include "src/browser_host_impl.h"

namespace cef_internal {

void RequestPopup(CefBrowserHostImpl* opener, WebKitNavigationAction* action) {}

}  // namespace cef_internal
