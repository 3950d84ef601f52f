// The library's entry for the bootstrap (SetBootstrapVersionInfo, the other
// export, lives with VersionInfo). RunLauncher turns the calling process into
// the launcher's browser process and returns when it quits.

#include "launcher/LauncherExports.h"

#include <memory>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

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

  // A failure is not examined: the loop below then returns at once.
  CefInitialize(mainArgs, settings, app.get(), nullptr);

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
