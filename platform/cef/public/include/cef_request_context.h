// Request contexts. The launcher only ever passes a null context, which
// stands for the global one; the class exists so that the signatures match.

#ifndef CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
#define CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_

#include "include/cef_base.h"

class CefRequestContext : public virtual CefBase {};

#endif  // CEF_INCLUDE_CEF_REQUEST_CONTEXT_H_
