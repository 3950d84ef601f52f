// Calling one of the page's stored callbacks from the renderer's reply
// routing. Renderer main thread only.

#ifndef LAUNCHER_SRC_SHARED_UI_JAVASCRIPTCALLBACK_H_
#define LAUNCHER_SRC_SHARED_UI_JAVASCRIPTCALLBACK_H_

#include <functional>

#include "include/cef_v8.h"

// A stored callback: the context that was current when it was stored, and
// the page's value.
struct JavascriptCallback {
  CefRefPtr<CefV8Context> context;
  CefRefPtr<CefV8Value> function;
};

// Enters `context`, makes the arguments there (objects need an entered
// context), calls `function` with an empty receiver and exits. Does nothing
// when either is empty, the context is gone or the value is not a function.
// The result and any exception are dropped. The parameters hold their own
// references, so both stay alive when the call re-enters the bridge or
// releases the context.
void CallJavascriptFunction(CefRefPtr<CefV8Context> context,
                            CefRefPtr<CefV8Value> function,
                            const std::function<CefV8ValueList()>& arguments);

#endif  // LAUNCHER_SRC_SHARED_UI_JAVASCRIPTCALLBACK_H_
