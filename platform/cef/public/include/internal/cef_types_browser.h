// Enumerations and plain structs of browsers, windows, handlers and start-up.

#ifndef CEF_INCLUDE_INTERNAL_CEF_TYPES_BROWSER_H_
#define CEF_INCLUDE_INTERNAL_CEF_TYPES_BROWSER_H_

#include <cstring>

#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"
#include "include/internal/cef_types_resource.h"

// Minimum severity of the log file named by CefSettings.log_file.
typedef enum {
  LOGSEVERITY_DEFAULT,
  LOGSEVERITY_VERBOSE,
  // Shares the value 1 with LOGSEVERITY_VERBOSE, so the two cannot be told apart and a switch
  // cannot list both; counting resumes from there, making INFO 2, WARNING 3 and ERROR 4.
  LOGSEVERITY_DEBUG = LOGSEVERITY_VERBOSE,
  LOGSEVERITY_INFO,
  LOGSEVERITY_WARNING,
  LOGSEVERITY_ERROR,
  LOGSEVERITY_DISABLE = 99
} cef_log_severity_t;

typedef enum {
  // Zero, so that a settings struct cleared with memset reads as default rather than disabled.
  STATE_DEFAULT = 0,
  STATE_ENABLED,
  STATE_DISABLED,
} cef_state_t;

typedef uint32 cef_color_t;

typedef enum {
  PID_BROWSER,
  PID_RENDERER,
} cef_process_id_t;

// The kinds of navigation OnBeforeNavigation is told about.
typedef enum {
  NAVIGATION_LINK_CLICKED = 0,
  NAVIGATION_FORM_SUBMITTED,
  NAVIGATION_BACK_FORWARD,
  NAVIGATION_RELOAD,
  NAVIGATION_FORM_RESUBMITTED,
  NAVIGATION_OTHER,
} cef_navigation_type_t;

// The mode number is passed through unchanged; the flag bits are accepted
// and ignored.
typedef enum {
  FILE_DIALOG_OPEN = 0,
  FILE_DIALOG_OPEN_MULTIPLE,
  FILE_DIALOG_OPEN_FOLDER,
  FILE_DIALOG_SAVE,
  // Masking separates the dialog kind from the flag bits: 0x01000003 & 0xFF is 3,
  // FILE_DIALOG_SAVE.
  FILE_DIALOG_TYPE_MASK = 0xFF,
  FILE_DIALOG_OVERWRITEPROMPT_FLAG = 0x01000000,
  FILE_DIALOG_HIDEREADONLY_FLAG = 0x02000000,
} cef_file_dialog_mode_t;

// Bits that can be combined, so test them with & rather than ==: a selected link gives 4 | 16 =
// 20.
typedef enum {
  CM_TYPEFLAG_NONE = 0,
  CM_TYPEFLAG_PAGE = 1 << 0,
  CM_TYPEFLAG_FRAME = 1 << 1,
  CM_TYPEFLAG_LINK = 1 << 2,
  CM_TYPEFLAG_MEDIA = 1 << 3,
  CM_TYPEFLAG_SELECTION = 1 << 4,
  CM_TYPEFLAG_EDITABLE = 1 << 5,
} cef_context_menu_type_flags_t;

// The low byte holds one source number, to be compared whole after masking with TT_SOURCE_MASK;
// the bits above it are independent qualifiers. For example, 0x01000008 is TT_RELOAD with
// TT_FORWARD_BACK_FLAG.
typedef enum {
  TT_LINK = 0,
  TT_EXPLICIT = 1,
  TT_AUTO_SUBFRAME = 3,
  TT_MANUAL_SUBFRAME = 4,
  TT_FORM_SUBMIT = 7,
  TT_RELOAD = 8,
  TT_SOURCE_MASK = 0xFF,
  TT_BLOCKED_FLAG = 0x00800000,
  TT_FORWARD_BACK_FLAG = 0x01000000,
  TT_CHAIN_START_FLAG = 0x10000000,
  TT_CHAIN_END_FLAG = 0x20000000,
  TT_CLIENT_REDIRECT_FLAG = 0x40000000,
  // Too large for a signed 32-bit int, so a value carrying this bit turns negative if stored in
  // one.
  TT_SERVER_REDIRECT_FLAG = 0x80000000,
  // The client and server redirect bits together: 0x40000000 | 0x80000000.
  TT_IS_REDIRECT_MASK = 0xC0000000,
  TT_QUALIFIER_MASK = 0xFFFFFF00,
} cef_transition_type_t;

typedef enum {
  EVENTFLAG_NONE = 0,
  EVENTFLAG_CAPS_LOCK_ON = 1 << 0,
  EVENTFLAG_SHIFT_DOWN = 1 << 1,
  EVENTFLAG_CONTROL_DOWN = 1 << 2,
  EVENTFLAG_ALT_DOWN = 1 << 3,
  EVENTFLAG_LEFT_MOUSE_BUTTON = 1 << 4,
  EVENTFLAG_MIDDLE_MOUSE_BUTTON = 1 << 5,
  EVENTFLAG_RIGHT_MOUSE_BUTTON = 1 << 6,
  EVENTFLAG_COMMAND_DOWN = 1 << 7,
} cef_event_flags_t;

typedef enum {
  // Being 0, this is also the type of a freshly constructed CefKeyEvent until the caller sets
  // another.
  KEYEVENT_RAWKEYDOWN = 0,
  KEYEVENT_KEYDOWN,
  KEYEVENT_KEYUP,
  KEYEVENT_CHAR
} cef_key_event_type_t;

typedef struct _cef_key_event_t {
  cef_key_event_type_t type;
  uint32 modifiers;  // cef_event_flags_t bits
  int windows_key_code;
  int native_key_code;
  int is_system_key;
  char16 character;
  char16 unmodified_character;
  int focus_on_editable_field;
} cef_key_event_t;

// Zero-initialised plain structs.
class CefKeyEvent : public cef_key_event_t {
 public:
  CefKeyEvent() {
    // Clearing raw bytes works only while the base struct holds plain scalars; a member with a
    // constructor or a virtual function would be overwritten.
    std::memset(static_cast<cef_key_event_t*>(this), 0,
                sizeof(cef_key_event_t));
  }
};

typedef struct _cef_popup_features_t {
  int x;
  // Each of the four Set fields tells a requested 0 from a value that was not given, since both
  // numbers start at 0.
  int xSet;
  int y;
  int ySet;
  int width;
  int widthSet;
  int height;
  int heightSet;
  int menuBarVisible;
  int statusBarVisible;
  int toolBarVisible;
  int locationBarVisible;
  int scrollbarsVisible;
  int resizable;
  int fullscreen;
  int dialog;
} cef_popup_features_t;

class CefPopupFeatures : public cef_popup_features_t {
 public:
  CefPopupFeatures() {
    std::memset(static_cast<cef_popup_features_t*>(this), 0,
                sizeof(cef_popup_features_t));
    // Has to follow the memset, which would clear these again. The position, size, fullscreen and
    // dialog fields stay 0.
    menuBarVisible = statusBarVisible = toolBarVisible = 1;
    locationBarVisible = scrollbarsVisible = resizable = 1;
  }
};

// Start-up settings. Only these fields exist; they start zeroed.
typedef struct _cef_settings_t {
  size_t size;
  int no_sandbox;
  cef_string_t browser_subprocess_path;
  // Must stay false: UI is the thread that calls CefInitialize and
  // CefRunMessageLoop.
  int multi_threaded_message_loop;
  int command_line_args_disabled;
  cef_string_t cache_path;
  cef_string_t locale;
  // Appended to; empty keeps lines on stderr.
  cef_string_t log_file;
  cef_log_severity_t log_severity;
} cef_settings_t;

class CefSettings : public cef_settings_t {
 public:
  CefSettings();
  // The string fields carry a raw pointer and its dtor, so a memberwise copy would leave two
  // structs holding the same memory; copying, assignment and destruction are therefore declared
  // explicitly.
  CefSettings(const CefSettings& other);
  CefSettings& operator=(const CefSettings& other);
  ~CefSettings();
};

// Per-browser settings. Only defaults are used.
typedef struct _cef_browser_settings_t {
  size_t size;
  cef_state_t javascript;
  cef_state_t local_storage;
  cef_color_t background_color;
} cef_browser_settings_t;

class CefBrowserSettings : public cef_browser_settings_t {
 public:
  CefBrowserSettings() {
    // Zero gives STATE_DEFAULT for both switches. With no string fields here, the implicit copy
    // operations suffice, unlike in CefSettings.
    std::memset(static_cast<cef_browser_settings_t*>(this), 0,
                sizeof(cef_browser_settings_t));
    // Set after the memset, which would otherwise reset it to 0.
    size = sizeof(cef_browser_settings_t);
  }
};

#endif  // CEF_INCLUDE_INTERNAL_CEF_TYPES_BROWSER_H_
