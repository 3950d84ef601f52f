// The renderer-process entry of the launcher, the counterpart of the
// sub-process executable: the browser engine loads this module into each of
// its web processes. It reads the command line the browser process gave the
// child, asks the library for the process type and, for a renderer, hands a
// new LauncherAppRenderer to CefExecuteProcess.
//
// Everything it calls comes from the launcher library (exported for it in
// launcher.map), so the process holds one copy of the library's code and of
// the stand-in's state; the module links no code of its own beyond this
// file.

#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/cef_helper_module.h"
#include "shared/ui/LauncherApp.h"
#include "shared/ui/LauncherAppRenderer.h"

namespace {

int HelperMain(int argc, char* argv[]) {
  CefMainArgs mainArgs(argc, argv);
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(argc, argv);
  CefRefPtr<CefApp> app;
  if (LauncherApp::GetProcessType(commandLine) == LauncherApp::RendererProcess)
    app = new LauncherAppRenderer();
  return CefExecuteProcess(mainArgs, app, nullptr);
}

}  // namespace

CEF_HELPER_MODULE_MAIN(HelperMain)
