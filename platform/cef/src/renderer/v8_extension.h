// Stand-in internals of extensions: running the registered extensions in a
// new context. RT only.

#ifndef CEF_SRC_RENDERER_V8_EXTENSION_H_
#define CEF_SRC_RENDERER_V8_EXTENSION_H_

#include <memory>
#include <string>
#include <vector>

#include "src/renderer/v8_impl.h"

namespace cef_internal {

// Runs every registered extension, in registration order, in the context of
// `state`; called when the context is made, before the document's scripts.
// An extension that throws is logged and the others still run.
void InstallExtensions(const std::shared_ptr<V8ContextState>& state);

// The number of native handler calls in progress (a script is running that
// called into the handler).
int NativeCallDepth();

// The extension source with every `native function Name(params);`
// declaration replaced by a function declaration of the same name and
// parameters whose body calls `binding(index, arguments)`, where `index` is
// the position of Name in `names`; names not there yet are appended.
std::string RewriteNativeDeclarations(const std::string& source,
                                      const std::string& binding,
                                      std::vector<std::string>* names);

}  // namespace cef_internal

#endif  // CEF_SRC_RENDERER_V8_EXTENSION_H_
