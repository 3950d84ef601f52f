// Stand-in internals: the clipboard of a web process. RT only.

#ifndef CEF_SRC_RENDERER_RENDERER_CLIPBOARD_H_
#define CEF_SRC_RENDERER_RENDERER_CLIPBOARD_H_

#include <webkit2/webkit-web-extension.h>

namespace cef_internal {

// The engine name of the user message that hands a clipboard text to the
// browser process (a string).
constexpr char kClipboardTextName[] = "cef.clipboard_text";

// Stand-in: a text this process puts on the clipboard (the X selection,
// which dies with its owner) is handed to the browser process, which then
// offers it itself, so that it stays after the web process ends. Watches
// the clipboard's owner changes from now on; nothing without a display.
void HandClipboardToBrowser(WebKitWebExtension* extension);

}  // namespace cef_internal

#endif  // CEF_SRC_RENDERER_RENDERER_CLIPBOARD_H_
