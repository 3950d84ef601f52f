// Test controls for browsers: what the windows show, and acting on them as a
// user or a page would. Main (UI) thread only; the waiting calls iterate the
// UI loop until their condition holds or the time-out passes.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_BROWSER_H_
#define CEF_INCLUDE_TEST_CEF_TEST_BROWSER_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <functional>
#include <string>
#include <vector>

#include "include/cef_browser.h"

namespace cef_test {

struct WindowState {
  CefRefPtr<CefBrowser> browser;
  int identifier = 0;
  std::string url;
  std::string page_title;
  std::string window_title;  // the GTK window's own title
  int width = 0;             // the window's size
  int height = 0;
};

// The open browser windows, in creation order.
std::vector<WindowState> ListWindows();

// The browsers alive: created and not yet past OnBeforeClose, with or
// without a window. Any thread.
size_t LiveBrowserCount();

// Runs the UI loop until `done` returns true; false on time-out.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms);

// Waits for the browser's next finished load: the first call waits for the
// first one, each later call for one after the previous call's.
bool WaitForLoadFinished(CefRefPtr<CefBrowser> browser, int timeout_ms);

// Runs `script` in the page and waits for its value. On success sets
// `result` to the value as JSON ("undefined" for undefined) and returns
// true; a thrown exception or a time-out gives false and the text in
// `error` when given.
bool RunJavaScript(CefRefPtr<CefBrowser> browser,
                   const std::string& script,
                   std::string* result,
                   int timeout_ms,
                   std::string* error = nullptr);

// Closes the window as its close button does (a delete event).
void CloseWindowAsUser(CefRefPtr<CefBrowser> browser);

// History navigation as the user's back and forward commands; false when
// there is nowhere to go.
bool GoBack(CefRefPtr<CefBrowser> browser);
bool GoForward(CefRefPtr<CefBrowser> browser);

// Makes the page ask for a popup of `url`: with window.open, or by a click
// on a target=_blank link.
enum class PopupTrigger { kWindowOpen, kBlankTargetLink };
void TriggerPopup(CefRefPtr<CefBrowser> browser,
                  const std::string& url,
                  PopupTrigger trigger);

// A real mouse click (press and release) at (`x`, `y`) of the page with
// `button` (1 left, 2 middle, 3 right) and `modifiers` (cef_event_flags_t:
// EVENTFLAG_SHIFT_DOWN, EVENTFLAG_CONTROL_DOWN, EVENTFLAG_ALT_DOWN).
bool ClickAt(CefRefPtr<CefBrowser> browser,
             int x,
             int y,
             int button = 1,
             int modifiers = 0);

// A real key press and release of GDK key value `keyval` ("a" is 0x61) in
// the window, with `modifiers` as for ClickAt.
bool PressKey(CefRefPtr<CefBrowser> browser,
              unsigned keyval,
              int modifiers = 0);

// Opens a context menu on the page as if clicked on something with
// `type_flags` (cef_context_menu_type_flags_t), holding the engine's
// standard page items. Returns the number of items left after
// OnBeforeContextMenu; 0 means no menu was shown.
int ShowContextMenu(CefRefPtr<CefBrowser> browser, int type_flags);

// Writes the visible part of the page to `png_path`; false on failure or
// time-out.
bool WriteSnapshot(CefRefPtr<CefBrowser> browser,
                   const std::string& png_path,
                   int timeout_ms);

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_BROWSER_H_
