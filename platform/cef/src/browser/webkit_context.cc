#include "src/browser/webkit_context.h"

#include <dlfcn.h>
#include <gtk/gtk.h>

#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "src/browser/app_context.h"
#include "src/browser/webkit_scheme.h"

namespace cef_internal {

namespace {

struct ChildState {
  ChildProcessSettings settings;
  std::string helper_folder;
  std::string last_command_line;
};

// UI only.
ChildState& Child() {
  static auto* state = new ChildState();
  return *state;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The default helper folder, found from the file this code was loaded from.
std::string DefaultHelperFolder() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&DefaultHelperFolder), &info) == 0 ||
      !info.dli_fname || !*info.dli_fname) {
    return std::string();
  }
  char* resolved = realpath(info.dli_fname, nullptr);
  const std::string module = resolved ? resolved : info.dli_fname;
  free(resolved);
  const std::string bundle = ParentOf(module);
  std::string name = NameOf(bundle);
  const std::string suffix = ".framework";
  if (name.size() > suffix.size() &&
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.erase(name.size() - suffix.size());
  }
  return ParentOf(bundle) + "/" + name + " Helper.app/Contents/MacOS";
}

// Emitted on UI before each web process starts: the renderer's counterpart
// of a child-process launch.
void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  ChildState& child = Child();
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram(child.settings.helper_path.empty()
                               ? child.helper_folder
                               : child.settings.helper_path);
  command_line->AppendSwitchWithValue("type", "renderer");
  CefRefPtr<CefApp> app = GetApplication();
  CefRefPtr<CefBrowserProcessHandler> handler =
      app ? app->GetBrowserProcessHandler() : nullptr;
  if (handler)
    handler->OnBeforeChildProcessLaunch(command_line);
  if (!child.settings.log_file.empty())
    command_line->AppendSwitchWithValue("log-file", child.settings.log_file);
  command_line->AppendSwitchWithValue("log-severity",
                                      child.settings.log_severity);
  child.last_command_line = command_line->GetCommandLineString().ToString();

  std::vector<CefString> argv;
  command_line->GetArgv(argv);
  std::vector<std::string> words;
  for (const CefString& word : argv)
    words.push_back(word.ToString());
  std::vector<const gchar*> strings;
  for (const std::string& word : words)
    strings.push_back(word.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context,
      g_variant_new_strv(strings.data(), static_cast<gssize>(strings.size())));
}

// Stand-in: a clipboard text a web process set is offered by this process
// from now on (see src/renderer/renderer_clipboard.h).
gboolean OnContextMessage(WebKitWebContext*,
                          WebKitUserMessage* message,
                          gpointer) {
  const char* name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (!name || !g_str_equal(name, "cef.clipboard_text") || !parameters ||
      !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    return FALSE;
  }
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return TRUE;
  GtkClipboard* clipboard =
      gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, g_variant_get_string(parameters, nullptr),
                         -1);
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  return TRUE;
}

}  // namespace

void ConnectWebContext(WebKitWebContext* context,
                       const ChildProcessSettings& settings) {
  ChildState& child = Child();
  child.settings = settings;
  child.helper_folder = settings.helper_path.empty()
                            ? DefaultHelperFolder()
                            : ParentOf(settings.helper_path);
  if (!child.helper_folder.empty()) {
    webkit_web_context_set_web_extensions_directory(
        context, child.helper_folder.c_str());
  }
  g_signal_connect(context, "initialize-web-extensions",
                   G_CALLBACK(OnInitializeWebExtensions), nullptr);
  g_signal_connect(context, "user-message-received",
                   G_CALLBACK(OnContextMessage), nullptr);
  ConnectCustomSchemes(context);
}

std::string HelperModuleFolder() {
  return Child().helper_folder;
}

std::string LastChildCommandLine() {
  return Child().last_command_line;
}

}  // namespace cef_internal
