// The launcher's windows and the decision to show, hide or quit.

#include <string>

#include "include/cef_app.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/GameController.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/OrvantiScheme.h"

namespace {

const char kLauncherURL[] = ORVANTI_SCHEME "://launcher/launcher.html";
const char kLogWindowURL[] = ORVANTI_SCHEME "://launcher/log.html#/log?token=";

}  // namespace

CefRefPtr<CefBrowser> ClientHandler::CreateWindow(int width,
                                                  int height,
                                                  const std::string& url,
                                                  int windowType) {
  const LauncherWindowType type = static_cast<LauncherWindowType>(windowType);
  CefWindowInfo windowInfo;
  windowInfo.width = width;
  windowInfo.height = height;
  LoadWindow(windowInfo, type);
  CefBrowserSettings settings;
  CefRefPtr<CefBrowser> browser = CefBrowserHost::CreateBrowserSync(
      windowInfo, this, url, settings, nullptr);
  if (!browser) {
    LOG(ERROR) << "Couldn't create the " << WindowTypeToString(type)
               << " window";
    return nullptr;
  }
  OnWindowLoaded(browser->GetHost(), type);
  return browser;
}

void ClientHandler::CreateLauncherBrowser() {
  CEF_REQUIRE_UI_THREAD();
  if (launcherBrowser)
    return;
  // Set only when a browser exists, so that a failed creation can be tried
  // again by the next call.
  launcherBrowser = CreateWindow(600, 600, kLauncherURL, WINDOW_LAUNCHER);
  ShowApplication();
}

void ClientHandler::CreateLogWindow(int token) {
  CEF_REQUIRE_UI_THREAD();
  CreateWindow(900, 600, kLogWindowURL + std::to_string(token), WINDOW_LOG);
  ShowApplication();
}

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  browserList.push_back(browser);
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> /*browser*/) {
  return false;
}

void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CEF_REQUIRE_UI_THREAD();
  for (auto it = browserList.begin(); it != browserList.end(); ++it) {
    if ((*it)->IsSame(browser)) {
      browserList.erase(it);
      break;
    }
  }
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  const bool isLauncher = launcherBrowser && launcherBrowser->IsSame(browser);
  SaveWindow(host, isLauncher ? WINDOW_LAUNCHER : WINDOW_LOG);
  if (isLauncher)
    launcherBrowser = nullptr;
  gameController->OnBrowserClosed(browser);
  CheckApplicationClose();
}

void ClientHandler::CheckApplicationClose() {
  CEF_REQUIRE_UI_THREAD();
  if (!browserList.empty()) {
    LOG(INFO) << "Showing launcher!";
    ShowApplication();
    return;
  }
  if (quitting)
    return;  // Already decided; the self reference is gone.
  if (gameController->IsGameUnderWay()) {
    LOG(INFO) << "Hiding launcher!";
    HideApplication();
    return;
  }
  // Only crash reports that no page collected keep the process. Hidden, the
  // launcher would wait for a page that never comes: the launcher window
  // opens again, and its page fetches them. A page that closes again and
  // again before fetching, or a quit request, lets them go.
  if (const size_t crashes = gameController->PendingCrashCount()) {
    if (!quitRequested && crashReopens < kMaxCrashReopens) {
      ++crashReopens;
      LOG(INFO) << "Reopening the launcher for a waiting crash report";
      CreateLauncherBrowser();
      if (launcherBrowser)
        return;
    }
    LOG(WARNING) << "Dropping " << crashes
                 << " crash report(s) that no page collected";
  }
  LOG(INFO) << "Shutting down!";
  quitting = true;
  // The controller's reference, then the one taken by the constructor, so
  // that the handler goes once the loop has ended. The caller (a task or
  // the closing browser's event) still holds one of its own.
  gameController->ReleaseClientHandler();
  Release();
  CefQuitMessageLoop();
}

void ClientHandler::CloseAllBrowsers() {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&ClientHandler::CloseAllBrowsers, this));
    return;
  }
  // A quit request: from now on only a game under way keeps the process.
  quitRequested = true;
  if (browserList.empty()) {
    // Nothing to close, so no close will decide: decide now. A launcher
    // hidden while a game runs stays until the game ends.
    CheckApplicationClose();
    return;
  }
  // The windows report their close one by one, each through OnBeforeClose,
  // which edits the list; a copy is walked so that a close reported at once
  // cannot pull an entry away under the loop.
  const std::list<CefRefPtr<CefBrowser>> browsers = browserList;
  for (const CefRefPtr<CefBrowser>& browser : browsers)
    browser->GetHost()->CloseBrowser(false);
}

void ClientHandler::RegisterLogListener(CefRefPtr<CefBrowser> browser,
                                        int token) {
  CEF_REQUIRE_IO_THREAD();
  gameController->RegisterLogListener(token, browser);
}
