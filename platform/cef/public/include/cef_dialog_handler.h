// File dialogs run for the page (default dialogs are used).

#ifndef CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
#define CEF_INCLUDE_CEF_DIALOG_HANDLER_H_

#include "include/cef_base.h"

// Stand-in: never called, whatever a client returns for it; CEF's default
// behaviour applies.
class CefDialogHandler : public virtual CefBase {};

#endif  // CEF_INCLUDE_CEF_DIALOG_HANDLER_H_
