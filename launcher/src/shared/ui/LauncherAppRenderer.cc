#include "shared/ui/LauncherAppRenderer.h"

#include <string>

#include "include/base/cef_logging.h"
#include "shared/ProcessMessages.h"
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
  // Reloads, links and form submissions have other navigation types and go ahead.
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
  namespace messages = process_messages;
  typedef void (ClientV8ExtensionHandler::*Handler)(
      CefRefPtr<CefBrowser>, CefRefPtr<CefProcessMessage>);
  // In the order in which the names are tested; compared exactly. The game
  // callbacks, which ExecuteGameCallback tells by their name itself, come
  // after the dialog's answer.
  static const struct {
    const char* name;
    Handler handle;
  } kReplies[] = {
      {messages::kGameInstanceLog,
       &ClientV8ExtensionHandler::ExecuteGameLogCallback},
      {messages::kPendingCrashList,
       &ClientV8ExtensionHandler::ExecuteCrashListCallback},
      {messages::kReadPreferencesCallback,
       &ClientV8ExtensionHandler::ExecuteReadPreferencesCallback},
      {messages::kSystemInfoCallback,
       &ClientV8ExtensionHandler::ExecuteSystemInfoCallback},
      {messages::kAnalyticsCallback,
       &ClientV8ExtensionHandler::ExecuteAnalyticsCallback},
      {messages::kExtractFileCallback,
       &ClientV8ExtensionHandler::ExecuteExtractCallback},
      {messages::kFileInfoCallback,
       &ClientV8ExtensionHandler::ExecuteFileInfoCallback},
  };
  const CefString name = message->GetName();
  if (bridge::EqualsAscii(name, messages::kOpenFileDialogCallback)) {
    extensionHandler->ExecuteDialogCallback(browser, message);
    return true;
  }
  if (extensionHandler->ExecuteGameCallback(browser, message))
    return true;
  for (const auto& reply : kReplies) {
    if (bridge::EqualsAscii(name, reply.name)) {
      (extensionHandler.get()->*reply.handle)(browser, message);
      return true;
    }
  }
  return false;
}
