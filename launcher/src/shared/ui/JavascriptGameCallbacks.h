// The six JavaScript callbacks of one game instance in the renderer, each
// with the context it belongs to, and the routing of the instance's
// "game_callback" messages to them. Owned exclusively by its entry in
// ClientV8ExtensionHandler's gameCallbacks; renderer main thread only.

#ifndef LAUNCHER_SRC_SHARED_UI_JAVASCRIPTGAMECALLBACKS_H_
#define LAUNCHER_SRC_SHARED_UI_JAVASCRIPTGAMECALLBACKS_H_

#include <string>

#include "include/cef_v8.h"
#include "include/cef_values.h"
#include "shared/ui/JavascriptCallback.h"

class JavascriptGameCallbacks {
 public:
  // Binds each of the six values that is not an empty reference to
  // `context`; the values are not tested here.
  JavascriptGameCallbacks(CefRefPtr<CefV8Context> context,
                          CefRefPtr<CefV8Value> onFailed,
                          CefRefPtr<CefV8Value> onReadyToStart,
                          CefRefPtr<CefV8Value> onProgress,
                          CefRefPtr<CefV8Value> onPlaying,
                          CefRefPtr<CefV8Value> onFinished,
                          CefRefPtr<CefV8Value> onCrashed);
  ~JavascriptGameCallbacks();
  JavascriptGameCallbacks(const JavascriptGameCallbacks&) = delete;
  JavascriptGameCallbacks& operator=(const JavascriptGameCallbacks&) = delete;

  // Empties every pair bound to `context`; returns HasRemainingCallbacks().
  bool RemoveContext(CefRefPtr<CefV8Context> context);
  // True while at least one pair is bound.
  bool HasRemainingCallbacks() const;
  // Calls the callback that `type` names ("failed", "ready", "progress",
  // "playing", "finished", "crashed", exactly) with the list's elements,
  // converted, as its arguments. An unknown type logs an ERROR; an empty
  // pair, or a value that is not a function, does nothing. The call may
  // release the context and destroy this object: nothing of it is touched
  // afterwards.
  void RouteCallback(const std::string& type,
                     CefRefPtr<CefListValue> arguments);

 private:
  JavascriptCallback failed;
  JavascriptCallback ready;
  JavascriptCallback progress;
  JavascriptCallback playing;
  JavascriptCallback finished;
  JavascriptCallback crashed;
};

#endif  // LAUNCHER_SRC_SHARED_UI_JAVASCRIPTGAMECALLBACKS_H_
