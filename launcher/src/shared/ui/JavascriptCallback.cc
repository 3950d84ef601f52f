/*
 * Runs a stored page function inside its own context; the checks up front let callers pass an
 * empty callback or a dead context.
 */
#include "shared/ui/JavascriptCallback.h"

void CallJavascriptFunction(CefRefPtr<CefV8Context> context,
                            CefRefPtr<CefV8Value> function,
                            const std::function<CefV8ValueList()>& arguments) {
  if (!context || !function || !context->IsValid() || !function->IsFunction())
    return;
  context->Enter();
  function->ExecuteFunction(nullptr,
                            arguments ? arguments() : CefV8ValueList());
  context->Exit();
}
