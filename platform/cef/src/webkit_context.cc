#include "src/webkit_context.h"

#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "src/app_context.h"
#include "src/webkit_scheme.h"

namespace cef_internal {

namespace {

std::string& ChildCommandLine() {
  static auto* line = new std::string();
  return *line;
}

// Emitted on UI before each web process starts: the renderer's counterpart
// of a child-process launch.
void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->SetProgram("WebKitWebProcess");
  command_line->AppendSwitchWithValue("type", "renderer");
  CefRefPtr<CefApp> app = GetApplication();
  CefRefPtr<CefBrowserProcessHandler> handler =
      app ? app->GetBrowserProcessHandler() : nullptr;
  if (handler)
    handler->OnBeforeChildProcessLaunch(command_line);
  ChildCommandLine() = command_line->GetCommandLineString().ToString();
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new_string(ChildCommandLine().c_str()));
}

}  // namespace

void ConnectWebContext(WebKitWebContext* context) {
  g_signal_connect(context, "initialize-web-extensions",
                   G_CALLBACK(OnInitializeWebExtensions), nullptr);
  ConnectCustomSchemes(context);
}

std::string LastChildCommandLine() {
  return ChildCommandLine();
}

}  // namespace cef_internal
