// The browser process's hub: the single CEF client of every launcher window.
// It owns what the windows share (the resource manager behind the "orvanti"
// scheme, the game controller, the analytics service, the directories handed
// over at start), receives the windows' browser events, opens and closes the
// windows and decides when the launcher shows, hides or quits.
//
// Created once, on the UI thread, by LauncherAppBrowser::OnContextInitialized.
// It holds a reference to itself until CheckApplicationClose decides to quit.
// Thread of each method: UI unless noted.

#ifndef LAUNCHER_SRC_SHARED_UI_CLIENTHANDLER_H_
#define LAUNCHER_SRC_SHARED_UI_CLIENTHANDLER_H_

#include <list>
#include <memory>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_client.h"
#include "include/cef_context_menu_handler.h"
#include "include/cef_display_handler.h"
#include "include/cef_keyboard_handler.h"
#include "include/cef_life_span_handler.h"
#include "include/cef_load_handler.h"
#include "include/cef_request_handler.h"
#include "include/wrapper/cef_resource_manager.h"

class Analytics;
class GameController;
class PageRequest;
class UIProvider;

class ClientHandler : public virtual CefClient,
                      public virtual CefLifeSpanHandler,
                      public virtual CefDisplayHandler,
                      public virtual CefLoadHandler,
                      public virtual CefKeyboardHandler,
                      public virtual CefRequestHandler,
                      public virtual CefContextMenuHandler {
 public:
  // `workDir` and `lockDir` canonical; `javaExecutable` as handed over.
  // Registers the scheme's handler factory, the cross-origin rules and the
  // resource providers, and creates the analytics service.
  ClientHandler(boost::filesystem::path workDir,
                boost::optional<boost::filesystem::path> lockDir,
                boost::filesystem::path javaExecutable);
  ~ClientHandler() override;

  // The single handler, or null before it is built and after it is gone.
  // Any thread.
  static ClientHandler* GetInstance();

  // Opens the launcher window unless it is open, and shows the application.
  void CreateLauncherBrowser();
  // Opens a log window for the game instance `token`; every call opens one.
  void CreateLogWindow(int token);
  // After a window closed or a game ended: shows the application while a
  // window is open, else hides while a game runs or starts, else reopens the
  // launcher window for crash reports no page collected (at most
  // kMaxCrashReopens times in a row, and not after a quit request), else
  // quits.
  void CheckApplicationClose();
  // Any thread (moves itself to UI): the quit request. Asks every window to
  // close; without windows it decides at once. Afterwards waiting crash
  // reports no longer keep the process, only a game under way does.
  void CloseAllBrowsers();
  // IO thread: makes `browser` the receiver of the instance's log lines.
  void RegisterLogListener(CefRefPtr<CefBrowser> browser, int token);
  // IO thread: the page of `browser` has taken the rows sent to it.
  void LogRowsTaken(CefRefPtr<CefBrowser> browser, int token);

  // The registry of game instances, for the page's game requests.
  std::shared_ptr<GameController> GetGameController() const {
    return gameController;
  }
  // The usage-event service; set once by the constructor, read from any
  // thread without a lock.
  std::shared_ptr<Analytics> GetAnalytics() const { return analytics; }

  // CefClient methods:
  CefRefPtr<CefContextMenuHandler> GetContextMenuHandler() override;
  CefRefPtr<CefDisplayHandler> GetDisplayHandler() override;
  CefRefPtr<CefKeyboardHandler> GetKeyboardHandler() override;
  CefRefPtr<CefLifeSpanHandler> GetLifeSpanHandler() override;
  CefRefPtr<CefLoadHandler> GetLoadHandler() override;
  CefRefPtr<CefRequestHandler> GetRequestHandler() override;
  // True when `url`, the committed URL of a document, is of the launcher's
  // own origin ("orvanti://launcher/"); only such documents may send
  // requests. Any thread.
  static bool IsLauncherDocument(const std::string& url);

  // The dispatcher of the page's requests (ClientHandlerRequests.cc): true
  // when the message names one of the nineteen requests and was sent by a
  // launcher document (IsLauncherDocument of the message's source URL, never
  // the view's address, which during a navigation is already the target's);
  // the request's handler has then run. False for any other message.
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                CefProcessId source_process,
                                CefRefPtr<CefProcessMessage> message) override;

  // CefDisplayHandler methods:
  void OnTitleChange(CefRefPtr<CefBrowser> browser,
                     const CefString& title) override;

  // CefLifeSpanHandler methods:
  void OnAfterCreated(CefRefPtr<CefBrowser> browser) override;
  bool DoClose(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  // IO thread. No popup window is made: the address goes to the system's
  // default browser (http and https only).
  bool OnBeforePopup(CefRefPtr<CefBrowser> browser,
                     CefRefPtr<CefFrame> frame,
                     const CefString& target_url,
                     const CefString& target_frame_name,
                     cef_window_open_disposition_t target_disposition,
                     bool user_gesture,
                     const CefPopupFeatures& popupFeatures,
                     CefWindowInfo& windowInfo,
                     CefRefPtr<CefClient>& client,
                     CefBrowserSettings& settings,
                     bool* no_javascript_access) override;

  // CefKeyboardHandler methods:
  bool OnKeyEvent(CefRefPtr<CefBrowser> browser,
                  const CefKeyEvent& event,
                  CefEventHandle os_event) override;

  // CefLoadHandler methods:
  // Shows an error page under the failed address, unless the load was
  // aborted by the browser itself.
  void OnLoadError(CefRefPtr<CefBrowser> browser,
                   CefRefPtr<CefFrame> frame,
                   ErrorCode errorCode,
                   const CefString& errorText,
                   const CefString& failedUrl) override;

  // CefRequestHandler methods:
  // IO thread: both go to the resource manager.
  ReturnValue OnBeforeResourceLoad(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request,
      CefRefPtr<CefRequestCallback> callback) override;
  CefRefPtr<CefResourceHandler> GetResourceHandler(
      CefRefPtr<CefBrowser> browser,
      CefRefPtr<CefFrame> frame,
      CefRefPtr<CefRequest> request) override;
  bool OnBeforeBrowse(CefRefPtr<CefBrowser> browser,
                      CefRefPtr<CefFrame> frame,
                      CefRefPtr<CefRequest> request,
                      bool is_redirect) override;
  // Like OnBeforePopup: the address goes to the system, the tab stays.
  bool OnOpenURLFromTab(CefRefPtr<CefBrowser> browser,
                        CefRefPtr<CefFrame> frame,
                        const CefString& target_url,
                        cef_window_open_disposition_t target_disposition,
                        bool user_gesture) override;

  // CefContextMenuHandler methods:
  // Only a selection or an editable field gets a menu.
  void OnBeforeContextMenu(CefRefPtr<CefBrowser> browser,
                           CefRefPtr<CefFrame> frame,
                           CefRefPtr<CefContextMenuParams> params,
                           CefRefPtr<CefMenuModel> model) override;

 private:
  // The handlers of the page's requests, one per request name, called by
  // OnProcessMessageReceived on the UI thread. Each reads its arguments
  // through `request`, does its work or starts it, and replies, where the
  // request has a reply, to the requesting browser only.
  // ClientHandlerRequests.cc: forwarding to the browser and the system.
  void OpenFileDialogRequest(const PageRequest& request);
  void SearchPageRequest(const PageRequest& request);
  void StopSearchRequest(const PageRequest& request);
  void OpenDirectoryRequest(const PageRequest& request);
  void OpenTextFileRequest(const PageRequest& request);
  // ClientHandlerPreferences.cc: preferences, system and file information.
  void WritePreferencesRequest(const PageRequest& request);
  void ReadPreferencesRequest(const PageRequest& request);
  void GetSystemInfoRequest(const PageRequest& request);
  void GetFileInfoRequest(const PageRequest& request);
  // ClientHandlerGame.cc: game instances.
  void AddGameInstanceRequest(const PageRequest& request);
  void StartGameInstanceRequest(const PageRequest& request);
  void RegisterLogListenerRequest(const PageRequest& request);
  void LogRowsTakenRequest(const PageRequest& request);
  void PopPendingCrashListRequest(const PageRequest& request);
  void OpenLogWindowRequest(const PageRequest& request);
  // ClientHandlerAnalytics.cc: usage events and extraction.
  void LogAnalyticsEventRequest(const PageRequest& request);
  void StartHeartbeatRequest(const PageRequest& request);
  void DisableAnalyticsRequest(const PageRequest& request);
  void MarkInteractedWithRequest(const PageRequest& request);
  void ExtractFileRequest(const PageRequest& request);

  // Opens a top-level window of the given size on `url`; null when the
  // browser could not be created.
  CefRefPtr<CefBrowser> CreateWindow(int width,
                                     int height,
                                     const std::string& url,
                                     int windowType);

  const boost::filesystem::path workDir;
  const boost::optional<boost::filesystem::path> lockDir;
  // UI thread only.
  std::list<CefRefPtr<CefBrowser>> browserList;
  CefRefPtr<CefBrowser> launcherBrowser;
  // Set when CheckApplicationClose has given up the self reference, so that
  // a second decision (two games ending together) cannot give it up again.
  bool quitting = false;
  // Set by the quit request (CloseAllBrowsers); final.
  bool quitRequested = false;
  // Times the launcher window was reopened for waiting crash reports since
  // a page last collected them (PopPendingCrashListRequest).
  int crashReopens = 0;
  static constexpr int kMaxCrashReopens = 3;
  // Used on the IO thread once built; deleted there.
  scoped_refptr<CefResourceManager> resourceManager;
  // Owned by resourceManager; copies entries of the pages for the page.
  UIProvider* uiProvider = nullptr;
  // The only owner; start continuations and finish functions hold it
  // weakly. It holds a counted reference to this handler.
  std::shared_ptr<GameController> gameController;
  // Set once by the constructor, never replaced; read from any thread.
  std::shared_ptr<Analytics> analytics;
  const boost::filesystem::path javaExecutable;

  IMPLEMENT_REFCOUNTING(ClientHandler);
};

#endif  // LAUNCHER_SRC_SHARED_UI_CLIENTHANDLER_H_
