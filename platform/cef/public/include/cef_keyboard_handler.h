// Keyboard events of a browser.

#ifndef CEF_INCLUDE_CEF_KEYBOARD_HANDLER_H_
#define CEF_INCLUDE_CEF_KEYBOARD_HANDLER_H_

#include "include/cef_base.h"
#include "include/cef_browser.h"
#include "include/internal/cef_linux.h"
#include "include/internal/cef_types_browser.h"

typedef cef_event_handle_t CefEventHandle;

// Both run on UI for key presses and releases that reach the window.
class CefKeyboardHandler : public virtual CefBase {
 public:
  // Before the page sees the event; true consumes it.
  // Stand-in: setting `is_keyboard_shortcut` has no effect.
  virtual bool OnPreKeyEvent(CefRefPtr<CefBrowser> /*browser*/,
                             const CefKeyEvent& /*event*/,
                             CefEventHandle /*os_event*/,
                             bool* /*is_keyboard_shortcut*/) {
    return false;
  }
  // After the window's own handling did not consume the event; true
  // consumes it.
  virtual bool OnKeyEvent(CefRefPtr<CefBrowser> /*browser*/,
                          const CefKeyEvent& /*event*/,
                          CefEventHandle /*os_event*/) {
    return false;
  }
};

#endif  // CEF_INCLUDE_CEF_KEYBOARD_HANDLER_H_
