// Small helpers of ClientV8ExtensionHandler's native functions: the origin
// check, the argument tests and the sending of requests. Renderer main
// thread only.

#ifndef LAUNCHER_SRC_SHARED_UI_CLIENTV8EXTENSIONHANDLERUTIL_H_
#define LAUNCHER_SRC_SHARED_UI_CLIENTV8EXTENSIONHANDLERUTIL_H_

#include <cstddef>
#include <limits>

#include "include/cef_process_message.h"
#include "include/cef_v8.h"

namespace bridge {

// True when `context` is a document of the launcher's own origin and so is
// every frame above it, the top one included: each frame's committed URL
// starts with "orvanti://launcher/".
bool IsLauncherDocument(CefRefPtr<CefV8Context> context);

// True when `text` starts with, or equals, the ASCII text `ascii`; compared
// unit by unit, so that neither is converted.
bool StartsWithAscii(const CefString& text, const char* ascii);
bool EqualsAscii(const CefString& text, const char* ascii);

// True when `arguments` has exactly one argument per letter of `pattern`
// and each passes its letter's test: s string, i integer, b boolean,
// o object, f function, n function or null (undefined fails).
bool ArgumentsMatch(const CefV8ValueList& arguments, const char* pattern);

// Writes the first `count` arguments (all by default) from `index` on in
// `list`, as their pattern letters read them: s strings, i ints, b bools;
// other letters are skipped.
void AppendArguments(CefRefPtr<CefListValue> list,
                     size_t index,
                     const CefV8ValueList& arguments,
                     const char* pattern,
                     size_t count = std::numeric_limits<size_t>::max());

// Sends `message` to the browser process through the browser of `context`.
void SendToBrowser(CefRefPtr<CefV8Context> context,
                   CefRefPtr<CefProcessMessage> message);

}  // namespace bridge

#endif  // LAUNCHER_SRC_SHARED_UI_CLIENTV8EXTENSIONHANDLERUTIL_H_
