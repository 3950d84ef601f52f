#include "shared/ui/JavascriptGameCallbacks.h"

#include "include/base/cef_logging.h"
#include "shared/ProcessMessages.h"
#include "shared/io/ValueConversion.h"

namespace {

JavascriptCallback Bind(CefRefPtr<CefV8Context> context,
                        CefRefPtr<CefV8Value> function) {
  // Without a function the context is dropped too; a pair holding just a context would keep
  // HasRemainingCallbacks() true with nothing to call.
  if (!function)
    return JavascriptCallback();
  return JavascriptCallback{context, function};
}

}  // namespace

JavascriptGameCallbacks::JavascriptGameCallbacks(
    CefRefPtr<CefV8Context> context,
    CefRefPtr<CefV8Value> onFailed,
    CefRefPtr<CefV8Value> onReadyToStart,
    CefRefPtr<CefV8Value> onProgress,
    CefRefPtr<CefV8Value> onPlaying,
    CefRefPtr<CefV8Value> onFinished,
    CefRefPtr<CefV8Value> onCrashed)
    : failed(Bind(context, onFailed)),
      ready(Bind(context, onReadyToStart)),
      progress(Bind(context, onProgress)),
      playing(Bind(context, onPlaying)),
      finished(Bind(context, onFinished)),
      crashed(Bind(context, onCrashed)) {}

JavascriptGameCallbacks::~JavascriptGameCallbacks() {
  // The twelve references go in reverse order.
  crashed = JavascriptCallback();
  finished = JavascriptCallback();
  playing = JavascriptCallback();
  progress = JavascriptCallback();
  ready = JavascriptCallback();
  failed = JavascriptCallback();
}

bool JavascriptGameCallbacks::RemoveContext(CefRefPtr<CefV8Context> context) {
  for (JavascriptCallback* pair :
       {&failed, &ready, &progress, &playing, &finished, &crashed}) {
    // An empty pair has no context to hand to IsSame, so that test comes first. IsSame compares
    // the V8 contexts behind the wrappers, where comparing CefRefPtr values could miss a match.
    if (pair->context && context->IsSame(pair->context))
      *pair = JavascriptCallback();
  }
  return HasRemainingCallbacks();
}

bool JavascriptGameCallbacks::HasRemainingCallbacks() const {
  for (const JavascriptCallback* pair :
       {&failed, &ready, &progress, &playing, &finished, &crashed}) {
    if (pair->context)
      return true;
  }
  return false;
}

void JavascriptGameCallbacks::RouteCallback(const std::string& type,
                                            CefRefPtr<CefListValue> arguments) {
  const JavascriptCallback* selected = nullptr;
  if (type == process_messages::kOnFailed)
    selected = &failed;
  else if (type == process_messages::kOnReady)
    selected = &ready;
  else if (type == process_messages::kOnProgress)
    selected = &progress;
  else if (type == process_messages::kOnPlaying)
    selected = &playing;
  else if (type == process_messages::kOnFinished)
    selected = &finished;
  else if (type == process_messages::kOnCrashed)
    selected = &crashed;
  if (!selected) {
    NOTIMPLEMENTED() << "Unknown callback type: " << type;
    return;
  }
  if (!selected->context)
    return;
  // Own references: the call may destroy this object.
  JavascriptCallback callback = *selected;
  CallJavascriptFunction(callback.context, callback.function, [arguments]() {
    CefV8ValueList list;
    const size_t size = arguments ? arguments->GetSize() : 0;
    for (size_t i = 0; i < size; ++i)
      list.push_back(ConvertValueToV8Value(arguments->GetValue(i)));
    return list;
  });
}
