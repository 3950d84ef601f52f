// Translation of the engine's load errors into CEF error codes and texts.

#ifndef CEF_SRC_BROWSER_WEBKIT_ERRORS_H_
#define CEF_SRC_BROWSER_WEBKIT_ERRORS_H_

#include <glib.h>

#include "include/internal/cef_types_net.h"

namespace cef_internal {

// The error domain of failures the stand-in reports to the engine itself
// (custom-scheme requests): the code is the cef_errorcode_t.
GQuark CefErrorQuark();

// The CEF code for an engine error; ERR_FAILED when nothing closer exists.
cef_errorcode_t ErrorCodeFromGError(const GError* error);

// The code's name without a prefix, "ERR_CONNECTION_REFUSED"; "ERR_FAILED"
// for codes without a name here.
const char* ErrorCodeName(cef_errorcode_t code);

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_WEBKIT_ERRORS_H_
