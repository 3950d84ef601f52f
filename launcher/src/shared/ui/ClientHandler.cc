/*
 * Builds what the launcher's windows share and answers the browser callbacks that need little
 * work. The constructor registers the scheme factory and the cross-origin rules, fills the
 * resource manager with its providers, then makes the game controller and the analytics service.
 * After that the handler getters return this same object, so the callbacks arrive here: resource
 * requests go to the manager on the IO thread, popups and links meant for other tabs go to the
 * system, and failed loads get an error page. Code that holds no reference finds the object
 * through GetInstance.
 */
#include "shared/ui/ClientHandler.h"

#include <string>

#include "foundation/Window.h"
#include "foundation/Workspace.h"
#include "include/cef_origin_whitelist.h"
#include "include/cef_scheme.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "shared/LauncherSettings.h"
#include "shared/game/GameController.h"
#include "shared/io/Analytics.h"
#include "shared/io/FileDownloadClient.h"
#include "shared/io/LogText.h"
#include "shared/ui/LocalVersionProvider.h"
#include "shared/ui/OrvantiScheme.h"
#include "shared/ui/OrvantiSchemeHandlerFactory.h"
#include "shared/ui/UIProvider.h"

namespace {

// Set on the UI thread before any window or scheme request exists, cleared
// by the destructor; read without a lock.
ClientHandler* g_instance = nullptr;

// One pass over the input, so the ampersands it adds are not escaped again. Both kinds of quote
// are covered, which lets the result stand inside an attribute too. The bytes of non-ASCII UTF-8
// characters match no case and pass unchanged.
std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// Hands `url` to the system's default program for it. The workspace is used
// on the UI thread, where the desktop's launch services belong; it refuses
// anything but http and https.
void OpenInSystem(const std::string& url) {
  // Copies the address, since the posted task may run after this function has returned and the
  // caller's string is gone.
  auto open = [url]() {
    if (!foundation::Workspace::sharedWorkspace().openURL(url))
      LOG(WARNING) << "Couldn't open " << CutForLog(url)
                   << " in the system browser";
  };
  // OnBeforePopup arrives on the IO thread and takes the posted way; OnOpenURLFromTab is already
  // on the UI thread and opens at once.
  if (CefCurrentlyOn(TID_UI))
    open();
  else
    CefPostTask(TID_UI, base::Bind(open));
}

}  // namespace

ClientHandler::ClientHandler(boost::filesystem::path workDir,
                             boost::optional<boost::filesystem::path> lockDir,
                             boost::filesystem::path javaExecutable)
    : workDir(std::move(workDir)),
      lockDir(std::move(lockDir)),
      javaExecutable(std::move(javaExecutable)) {
  CEF_REQUIRE_UI_THREAD();
  // Set early, so GetInstance already finds the handler during the rest of the constructor, when
  // gameController and analytics are still null.
  g_instance = this;
  // Given up by CheckApplicationClose when the launcher quits.
  AddRef();

  CefRegisterSchemeHandlerFactory(kOrvantiScheme, "",
                                  new OrvantiSchemeHandlerFactory());

  // The domains are settings (LauncherSettings), read once here: the rules
  // stay for the life of CEF's context.
  const std::string makerDomain = LauncherSettings::GetMakerWebDomain();
  const std::string gameDomain = LauncherSettings::GetGameWebDomain();
  // The final true extends a rule to the subdomains of its target. A rule also covers one scheme
  // only, which is why the maker and game domains are entered for both http and https; the
  // analytics domain gets https alone.
  CefAddCrossOriginWhitelistEntry(kLauncherOrigin, kOrvantiScheme,
                                  kVersionsHost, true);
  CefAddCrossOriginWhitelistEntry(kLauncherOrigin, "http", makerDomain, true);
  CefAddCrossOriginWhitelistEntry(kLauncherOrigin, "https", makerDomain, true);
  CefAddCrossOriginWhitelistEntry(kLauncherOrigin, "http", gameDomain, true);
  CefAddCrossOriginWhitelistEntry(kLauncherOrigin, "https", gameDomain, true);
  CefAddCrossOriginWhitelistEntry(kLauncherOrigin, "https",
                                  LauncherSettings::GetAnalyticsDomain(), true);

  resourceManager = new CefResourceManager();
  // Both at order 50: the packaged pages are asked first, as added first.
  uiProvider = UIProvider::Create(std::string(kLauncherOrigin));
  resourceManager->AddProvider(uiProvider, 50, "local_launcher_ui");
  // Inside this constructor a plain workDir names the parameter, whose content the initializer
  // list has moved away. The member has to be named through this->, here and in the calls below.
  resourceManager->AddProvider(
      new LocalVersionProvider(kVersionsOrigin, this->workDir / "versions"), 50,
      "installed_versions");

  // Downloads keep their temporary files in a private folder of the working
  // directory, on the same file system as their targets.
  FileDownloadClient::SetTemporaryRoot(this->workDir);
  // The controller takes a counted reference to this handler while it is still being built. The
  // AddRef above keeps the count over zero, so a reference dropped meanwhile cannot delete the
  // unfinished object.
  gameController = std::make_shared<GameController>(this, this->workDir);

  analytics = std::make_shared<Analytics>();
}

ClientHandler::~ClientHandler() {
  // Cleared first, so that GetInstance gives null while the members are being released.
  g_instance = nullptr;
  analytics.reset();
  gameController.reset();
  // uiProvider belongs to the manager and must not be used from here on.
  resourceManager = nullptr;
  launcherBrowser = nullptr;
  browserList.clear();
}

// static
ClientHandler* ClientHandler::GetInstance() {
  // A plain pointer without a reference of its own: a caller that keeps it has to hold it in a
  // CefRefPtr.
  return g_instance;
}

// This getter and the five after it return the handler itself. CEF takes null as "no handler" and
// falls back to its default behaviour, so the callbacks of an interface run only while its getter
// returns this object.
CefRefPtr<CefContextMenuHandler> ClientHandler::GetContextMenuHandler() {
  return this;
}

CefRefPtr<CefDisplayHandler> ClientHandler::GetDisplayHandler() {
  return this;
}

CefRefPtr<CefKeyboardHandler> ClientHandler::GetKeyboardHandler() {
  return this;
}

CefRefPtr<CefLifeSpanHandler> ClientHandler::GetLifeSpanHandler() {
  return this;
}

CefRefPtr<CefLoadHandler> ClientHandler::GetLoadHandler() {
  return this;
}

CefRefPtr<CefRequestHandler> ClientHandler::GetRequestHandler() {
  return this;
}

void ClientHandler::OnTitleChange(CefRefPtr<CefBrowser> browser,
                                  const CefString& title) {
  CEF_REQUIRE_UI_THREAD();
  foundation::setWindowTitle(browser->GetHost()->GetWindowHandle(),
                             title.ToString());
}

bool ClientHandler::OnBeforePopup(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefFrame> /*frame*/,
    const CefString& target_url,
    const CefString& /*target_frame_name*/,
    cef_window_open_disposition_t /*target_disposition*/,
    bool /*user_gesture*/,
    const CefPopupFeatures& /*popupFeatures*/,
    CefWindowInfo& /*windowInfo*/,
    CefRefPtr<CefClient>& /*client*/,
    CefBrowserSettings& /*settings*/,
    bool* /*no_javascript_access*/) {
  OpenInSystem(target_url.ToString());
  // True cancels the popup whatever becomes of the address; one that the workspace refuses leaves
  // only a warning in the log.
  return true;
}

bool ClientHandler::OnKeyEvent(CefRefPtr<CefBrowser> /*browser*/,
                               const CefKeyEvent& /*event*/,
                               CefEventHandle /*os_event*/) {
  // False means not handled, so keys keep their normal effect.
  return false;
}

void ClientHandler::OnLoadError(CefRefPtr<CefBrowser> /*browser*/,
                                CefRefPtr<CefFrame> frame,
                                ErrorCode errorCode,
                                const CefString& errorText,
                                const CefString& failedUrl) {
  CEF_REQUIRE_UI_THREAD();
  // A load is also aborted when another navigation replaces it, and an error page would then take
  // the place of the page that was wanted.
  if (errorCode == ERR_ABORTED)
    return;
  const std::string url = failedUrl.ToString();
  // Address and error text come from outside and are escaped, so characters in them cannot act as
  // markup; the code is a plain number and needs none.
  const std::string page =
      "<html><body bgcolor=\"white\"><h2>Failed to load URL " +
      EscapeHtml(url) + " with error " + EscapeHtml(errorText.ToString()) +
      " (" + std::to_string(errorCode) + ").</h2></body></html>";
  // The address is passed unescaped: an ampersand in its query would otherwise be changed and the
  // frame would show a different address.
  frame->LoadString(page, url);
}

CefRequestHandler::ReturnValue ClientHandler::OnBeforeResourceLoad(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request,
    CefRefPtr<CefRequestCallback> callback) {
  CEF_REQUIRE_IO_THREAD();
  // This call and GetResourceHandler must go to the same manager. Here it asks its providers,
  // which may finish later through the callback, and there it hands out the handler found for that
  // request.
  return resourceManager->OnBeforeResourceLoad(browser, frame, request,
                                               callback);
}

CefRefPtr<CefResourceHandler> ClientHandler::GetResourceHandler(
    CefRefPtr<CefBrowser> browser,
    CefRefPtr<CefFrame> frame,
    CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  return resourceManager->GetResourceHandler(browser, frame, request);
}

bool ClientHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> /*browser*/,
                                   CefRefPtr<CefFrame> /*frame*/,
                                   CefRefPtr<CefRequest> /*request*/,
                                   bool /*is_redirect*/) {
  // False lets a navigation go on, redirects included. Whether the new document may send requests
  // is decided for each message through IsLauncherDocument, not here.
  return false;
}

bool ClientHandler::OnOpenURLFromTab(
    CefRefPtr<CefBrowser> /*browser*/,
    CefRefPtr<CefFrame> /*frame*/,
    const CefString& target_url,
    cef_window_open_disposition_t /*target_disposition*/,
    bool /*user_gesture*/) {
  OpenInSystem(target_url.ToString());
  // True stops CEF from navigating, so the current page stays as it is.
  return true;
}

void ClientHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> /*browser*/,
                                        CefRefPtr<CefFrame> /*frame*/,
                                        CefRefPtr<CefContextMenuParams> params,
                                        CefRefPtr<CefMenuModel> model) {
  CEF_REQUIRE_UI_THREAD();
  // The flags are bits that can be combined. A link alone has neither of these two, the test gives
  // 0 and the emptied model shows no menu; a link inside selected text keeps the default entries.
  if ((params->GetTypeFlags() &
       (CM_TYPEFLAG_SELECTION | CM_TYPEFLAG_EDITABLE)) == 0) {
    model->Clear();
  }
}
