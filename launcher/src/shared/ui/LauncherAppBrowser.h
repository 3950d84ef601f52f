// The browser-process application object: when CEF's context is ready it
// creates the single client handler and the launcher window, and it marks
// every child process that CEF starts.

#ifndef LAUNCHER_SRC_SHARED_UI_LAUNCHERAPPBROWSER_H_
#define LAUNCHER_SRC_SHARED_UI_LAUNCHERAPPBROWSER_H_

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_browser_process_handler.h"
#include "shared/ui/LauncherApp.h"

// The canonical form of `p` (absolute, links resolved, "." and ".."
// removed); `p` unchanged when that fails, for example because it does not
// exist.
boost::filesystem::path Canoncical(boost::filesystem::path p);

class LauncherAppBrowser : public virtual LauncherApp,
                           public virtual CefBrowserProcessHandler {
 public:
  // The three values exactly as RunLauncher received them.
  LauncherAppBrowser(boost::filesystem::path workDir,
                     boost::optional<boost::filesystem::path> lockDir,
                     boost::filesystem::path javaExecutable);

  // CefApp methods:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override;

  // CefBrowserProcessHandler methods:
  // UI thread, once: creates the ClientHandler with the canonical
  // directories and opens the launcher window.
  void OnContextInitialized() override;
  // Any browser-process thread: appends "--launcherui" to `commandLine`.
  void OnBeforeChildProcessLaunch(
      CefRefPtr<CefCommandLine> commandLine) override;

 private:
  const boost::filesystem::path workDir;
  const boost::optional<boost::filesystem::path> lockDir;
  const boost::filesystem::path javaExecutable;

  IMPLEMENT_REFCOUNTING(LauncherAppBrowser);
};

#endif  // LAUNCHER_SRC_SHARED_UI_LAUNCHERAPPBROWSER_H_
