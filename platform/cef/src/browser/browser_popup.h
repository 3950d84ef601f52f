// Popups: a page asks for a new window (window.open, a target=_blank link).

#ifndef CEF_SRC_BROWSER_BROWSER_POPUP_H_
#define CEF_SRC_BROWSER_BROWSER_POPUP_H_

#include <webkit2/webkit2.h>

class CefBrowserHostImpl;

namespace cef_internal {

// Called on UI from the view's "create" signal. Asks OnBeforePopup on IO;
// unless it cancels, creates the popup browser on UI afterwards.
void RequestPopup(CefBrowserHostImpl* opener, WebKitNavigationAction* action);

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_BROWSER_POPUP_H_
