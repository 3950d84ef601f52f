// Serving the registered custom schemes to the engine.

#ifndef CEF_SRC_BROWSER_WEBKIT_SCHEME_H_
#define CEF_SRC_BROWSER_WEBKIT_SCHEME_H_

#include <webkit2/webkit2.h>

namespace cef_internal {

// Registers every custom scheme of the scheme registry with `context`; its
// requests run through the resource pipeline on IO and are answered on UI.
void ConnectCustomSchemes(WebKitWebContext* context);

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_WEBKIT_SCHEME_H_
