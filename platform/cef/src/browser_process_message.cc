// Process messages sent through a browser window. Renderers of this platform
// do not receive them yet: a send is refused, and said so once in the log.

#include <atomic>

#include "include/base/cef_logging.h"
#include "src/browser_host_impl.h"

bool CefBrowserHostImpl::SendProcessMessage(
    CefProcessId target_process,
    CefRefPtr<CefProcessMessage> message) {
  static std::atomic<bool> logged(false);
  if (!logged.exchange(true)) {
    LOG(WARNING) << "Process messages are not delivered to renderers yet; "
                    "dropped \""
                 << (message ? message->GetName().ToString() : std::string())
                 << "\" for process " << target_process;
  }
  return false;
}
