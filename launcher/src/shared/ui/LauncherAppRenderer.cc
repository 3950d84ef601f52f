#include "shared/ui/LauncherAppRenderer.h"

#include <string>

#include "include/base/cef_logging.h"
#include "shared/ui/ClientV8ExtensionHandlerUtil.h"
#include "shared/ui/OrvantiScheme.h"

LauncherAppRenderer::LauncherAppRenderer()
    : extensionHandler(new ClientV8ExtensionHandler(this)) {}

LauncherAppRenderer::~LauncherAppRenderer() = default;

CefRefPtr<CefRenderProcessHandler>
LauncherAppRenderer::GetRenderProcessHandler() {
  return this;
}

void LauncherAppRenderer::OnWebKitInitialized() {
  const CefString source{
      std::string(ClientV8ExtensionHandler::EXTENSION_SOURCE)};
  if (CefRegisterExtension("v8/OrvantiLauncher", source,
                           extensionHandler.get())) {
    LOG(INFO) << "Javascript bridge extended.";
  } else {
    LOG(FATAL) << "Couldn't extend javascript bridge!";
  }
}

bool LauncherAppRenderer::OnBeforeNavigation(CefRefPtr<CefBrowser> /*browser*/,
                                             CefRefPtr<CefFrame> /*frame*/,
                                             CefRefPtr<CefRequest> /*request*/,
                                             NavigationType navigation_type,
                                             bool /*is_redirect*/) {
  return navigation_type == NAVIGATION_BACK_FORWARD;
}

void LauncherAppRenderer::OnContextCreated(CefRefPtr<CefBrowser> /*browser*/,
                                           CefRefPtr<CefFrame> frame,
                                           CefRefPtr<CefV8Context> context) {
  if (frame && !frame->IsMain() &&
      bridge::StartsWithAscii(frame->GetURL(), kLauncherDocumentPrefix) &&
      !bridge::IsLauncherDocument(context)) {
    frame->ExecuteJavaScript("window.stop(); location.replace('about:blank')",
                             CefString(), 0);
  }
}

void LauncherAppRenderer::OnContextReleased(CefRefPtr<CefBrowser> browser,
                                            CefRefPtr<CefFrame> frame,
                                            CefRefPtr<CefV8Context> context) {
  extensionHandler->OnContextReleased(browser, frame, context);
}

bool LauncherAppRenderer::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefProcessId /*source_process*/,
    CefRefPtr<CefProcessMessage> message) {
  const std::string name = message->GetName().ToString();
  if (name == "open_file_dialog_callback") {
    extensionHandler->ExecuteDialogCallback(browser, message);
    return true;
  }
  if (extensionHandler->ExecuteGameCallback(browser, message))
    return true;
  if (name == "game_instance_log") {
    extensionHandler->ExecuteGameLogCallback(browser, message);
    return true;
  }
  if (name == "pending_crash_list") {
    extensionHandler->ExecuteCrashListCallback(browser, message);
    return true;
  }
  if (name == "read_preferences_callback") {
    extensionHandler->ExecuteReadPreferencesCallback(browser, message);
    return true;
  }
  if (name == "system_info_callback") {
    extensionHandler->ExecuteSystemInfoCallback(browser, message);
    return true;
  }
  if (name == "analytics_callback") {
    extensionHandler->ExecuteAnalyticsCallback(browser, message);
    return true;
  }
  if (name == "extract_file_callback") {
    extensionHandler->ExecuteExtractCallback(browser, message);
    return true;
  }
  if (name == "file_info_callback") {
    extensionHandler->ExecuteFileInfoCallback(browser, message);
    return true;
  }
  return false;
}
