// Events of a renderer process. On this platform renderers are the browser
// engine's web processes; their events arrive through the helper module the
// engine loads there, so this process never calls the handler.

#ifndef CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
#define CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_

#include "include/cef_base.h"

class CefRenderProcessHandler : public virtual CefBase {};

#endif  // CEF_INCLUDE_CEF_RENDER_PROCESS_HANDLER_H_
