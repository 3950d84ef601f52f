#include "src/webkit_scheme.h"

namespace cef_internal {

void ConnectCustomSchemes(WebKitWebContext* context) {}

}  // namespace cef_internal
