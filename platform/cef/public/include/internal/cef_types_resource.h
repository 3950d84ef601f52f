// Enumerations and plain structs of resource loading, navigation and the
// request handler.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_RESOURCE_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_RESOURCE_H_

#include "include/internal/cef_string.h"

// What CefRequestHandler::OnBeforeResourceLoad answers.
typedef enum {
  // Cancel the request at once.
  RV_CANCEL = 0,
  // Go on with the request at once.
  RV_CONTINUE,
  // Go on later, when the CefRequestCallback is called.
  RV_CONTINUE_ASYNC,
} cef_return_value_t;

// Where a link or script wants a new page to open.
typedef enum {
  WOD_UNKNOWN = 0,
  WOD_CURRENT_TAB,
  WOD_SINGLETON_TAB,
  WOD_NEW_FOREGROUND_TAB,
  WOD_NEW_BACKGROUND_TAB,
  WOD_NEW_POPUP,
  WOD_NEW_WINDOW,
  WOD_SAVE_TO_DISK,
  WOD_OFF_THE_RECORD,
  WOD_IGNORE_ACTION,
} cef_window_open_disposition_t;

// Why a renderer process went away.
typedef enum {
  TS_ABNORMAL_TERMINATION = 0,
  TS_PROCESS_WAS_KILLED,
  TS_PROCESS_CRASHED,
} cef_termination_status_t;

// A cookie as offered to CefResourceHandler::CanGetCookie/CanSetCookie.
// Cookies are never offered by this stand-in; the type exists for those
// signatures.
struct CefCookie {
  CefString name;
  CefString value;
  CefString domain;
  CefString path;
  bool secure = false;
  bool httponly = false;
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_RESOURCE_H_
