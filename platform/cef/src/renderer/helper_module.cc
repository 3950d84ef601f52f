// The helper module's entry: the engine's initialisation data (the child's
// command line as a string array) becomes the main function's argc and argv.

#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_helper_module.h"
#include "src/renderer/renderer_process.h"

void CefRunHelperModule(void* engine_extension,
                        const void* initialization_data,
                        CefHelperMainFunction main_function) {
  std::vector<std::string> words;
  GVariant* data =
      static_cast<GVariant*>(const_cast<void*>(initialization_data));
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING_ARRAY)) {
    gsize count = 0;
    // The array is newly made but its strings still belong to the variant, so they are copied into
    // `words` and only the array is freed.
    const gchar** strings = g_variant_get_strv(data, &count);
    for (gsize i = 0; i < count; ++i)
      words.push_back(strings[i]);
    g_free(strings);
  }
  if (words.empty()) {
    LOG(ERROR) << "The helper module got no command line: not a renderer";
    return;
  }
  // argv points into the strings of `words`, which must not change from here on. The closing null
  // is not counted in argc, as in an ordinary main().
  std::vector<char*> argv;
  for (std::string& word : words)
    argv.push_back(&word[0]);
  argv.push_back(nullptr);
  // The extension is pending only while the main function runs, so RunRendererProcess() has to be
  // reached within that call.
  cef_internal::SetPendingWebExtension(WEBKIT_WEB_EXTENSION(engine_extension));
  main_function(static_cast<int>(words.size()), argv.data());
  cef_internal::SetPendingWebExtension(nullptr);
}
