// Navigation decisions of a browser's view.

#include "src/browser_host_impl.h"

void ConnectNavigationSignals(CefBrowserHostImpl* browser) {}
