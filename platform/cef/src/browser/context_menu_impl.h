// Context menus: the engine's menu and hit test seen as CEF's model and
// parameters.

#ifndef CEF_SRC_BROWSER_CONTEXT_MENU_IMPL_H_
#define CEF_SRC_BROWSER_CONTEXT_MENU_IMPL_H_

#include <webkit2/webkit2.h>

#include <string>

#include "include/cef_context_menu_handler.h"

class CefBrowserHostImpl;

namespace cef_internal {

// What the menu was opened on.
struct ContextMenuTarget {
  int type_flags = CM_TYPEFLAG_NONE;
  int x = 0;
  int y = 0;
  std::string link_url;
  std::string source_url;
  std::string selection_text;
};

// The CEF type flags for the engine's hit-test context bits.
int TypeFlagsFromHitTest(WebKitHitTestResult* hit_test);

// Calls OnBeforeContextMenu for `menu` (UI). Returns true when the menu is
// to be shown, false when it ended up empty. The model and parameters stop
// working when this returns.
bool RunBeforeContextMenu(CefBrowserHostImpl* browser,
                          WebKitContextMenu* menu,
                          const ContextMenuTarget& target);

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_CONTEXT_MENU_IMPL_H_
