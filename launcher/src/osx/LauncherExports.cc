// The library's entry for the bootstrap (SetBootstrapVersionInfo, the other
// export, lives with VersionInfo). RunLauncher turns the calling process into
// the launcher's browser process and returns when it quits.

#include "launcher/LauncherExports.h"

#include <stdio.h>

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "foundation/Application.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_closure_task.h"
#include "osx/SimpleAppDelegate.h"
#include "osx/SimpleApplication.h"
#include "shared/ui/LauncherApp.h"
#include "shared/ui/LauncherAppBrowser.h"

int RunLauncher(const std::string& workDir,
                const std::string& javaExecutable,
                const std::string& lockDir,
                int argc,
                char** argv) {
  // The program's arguments; the command line is not read later.
  CefMainArgs mainArgs(argc, argv);
  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  commandLine->InitFromArgv(argc, argv);

  // The values as received; an empty lock directory means none.
  boost::filesystem::path workPath(workDir);
  boost::optional<boost::filesystem::path> lockPath;
  if (!lockDir.empty())
    lockPath = boost::filesystem::path(lockDir);
  CefRefPtr<LauncherAppBrowser> app(new LauncherAppBrowser(
      workPath, lockPath, boost::filesystem::path(javaExecutable)));

  // The application object exists before CEF starts.
  SimpleApplication::sharedApplication();

  // Only these three settings differ from CEF's defaults: the log sits in
  // the working directory as received, and CEF's UI thread is this thread.
  CefSettings settings;
  settings.command_line_args_disabled = true;
  CefString(&settings.log_file) =
      LauncherApp::GetLogLocation(workPath).string();
  settings.log_severity = LOGSEVERITY_INFO;

  // Without a browser (no display, most often) there is no loop to run
  // and nothing to shut down: say why where the user is looking, and fail.
  if (!CefInitialize(mainArgs, settings, app.get(), nullptr)) {
    std::string why = foundation::Application::whyNoDisplay();
    if (why.empty())
      why = "the browser did not start";
    fprintf(stderr, "The Tessaline launcher cannot start: %s (see %s)\n",
            why.c_str(), CefString(&settings.log_file).ToString().c_str());
    fflush(stderr);
    app = nullptr;
    commandLine = nullptr;
    return 1;
  }

  // The delegate installs the main menu in the loop's first pass. The
  // task holds it weakly: should it never run, it cannot outlive it.
  std::shared_ptr<SimpleAppDelegate> delegate =
      std::make_shared<SimpleAppDelegate>();
  std::weak_ptr<SimpleAppDelegate> weakDelegate = delegate;
  CefPostTask(TID_UI, base::Bind([weakDelegate]() {
                if (std::shared_ptr<SimpleAppDelegate> d = weakDelegate.lock())
                  d->CreateApplication(nullptr);
              }));

  // Returns when the client handler quits the loop.
  CefRunMessageLoop();

  // CEF shuts down first, then what it used is released.
  CefShutdown();
  delegate.reset();
  app = nullptr;
  commandLine = nullptr;
  return 0;
}
