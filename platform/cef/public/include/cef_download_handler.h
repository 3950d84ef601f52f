// Downloads started by pages.

#ifndef CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_
#define CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_

#include "include/cef_base.h"

// Never called on this platform: clients return null for it, and CEF's
// default behaviour applies.
class CefDownloadHandler : public virtual CefBase {};

#endif  // CEF_INCLUDE_CEF_DOWNLOAD_HANDLER_H_
