#include "shared/ui/LauncherAppBrowser.h"

#include <boost/filesystem/operations.hpp>

#include "include/wrapper/cef_helpers.h"
#include "shared/ui/ClientHandler.h"

// The name's spelling is deliberate: it is the function's established name.
boost::filesystem::path Canoncical(boost::filesystem::path p) {
  boost::system::error_code error;
  // The error_code overload reports a missing path through `error` instead of throwing, which
  // makes the fallback possible.
  boost::filesystem::path canonical = boost::filesystem::canonical(p, error);
  return error ? p : canonical;
}

LauncherAppBrowser::LauncherAppBrowser(
    boost::filesystem::path workDir,
    boost::optional<boost::filesystem::path> lockDir,
    boost::filesystem::path javaExecutable)
    : workDir(std::move(workDir)),
      lockDir(std::move(lockDir)),
      javaExecutable(std::move(javaExecutable)) {}

CefRefPtr<CefBrowserProcessHandler>
LauncherAppBrowser::GetBrowserProcessHandler() {
  return this;
}

void LauncherAppBrowser::OnContextInitialized() {
  CEF_REQUIRE_UI_THREAD();
  boost::optional<boost::filesystem::path> canonicalLockDir;
  if (lockDir)
    canonicalLockDir = Canoncical(*lockDir);
  // The handler holds itself from its constructor on; this reference only
  // spans the opening of the first window.
  CefRefPtr<ClientHandler> handler(
      new ClientHandler(Canoncical(workDir), canonicalLockDir, javaExecutable));
  handler->CreateLauncherBrowser();
}

void LauncherAppBrowser::OnBeforeChildProcessLaunch(
    CefRefPtr<CefCommandLine> commandLine) {
  commandLine->AppendSwitch("launcherui");
}
