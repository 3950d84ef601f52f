// Process messages between a browser and its page's renderer, carried by the
// engine's user messages. A send is encoded at the call (so the caller may
// change the message afterwards) and handed to the engine on UI; sends of
// one thread keep their order. Messages from the page reach the client's
// OnProcessMessageReceived on UI, with the sending document's URL.

#include <memory>
#include <string>

#include "include/base/cef_logging.h"
#include "src/browser/app_context.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/gtk_util.h"
#include "src/common/process_message_codec.h"
#include "src/common/process_message_internal.h"
#include "src/common/process_message_variant.h"

namespace {

// Delivers one message from the page to the client, on UI.
gboolean OnUserMessage(WebKitWebView* /*view*/,
                       WebKitUserMessage* message,
                       gpointer data) {
  const char* name = webkit_user_message_get_name(message);
  if (!name || !g_str_equal(name, cef_internal::kProcessMessageName))
    return FALSE;
  CefRefPtr<CefBrowserHostImpl> browser =
      static_cast<CefBrowserHostImpl*>(data);
  const void* bytes = nullptr;
  size_t size = 0;
  std::string message_name, source_url;
  CefRefPtr<CefListValue> arguments;
  if (!cef_internal::BytesOfVariant(webkit_user_message_get_parameters(message),
                                    &bytes, &size) ||
      !cef_internal::DecodeProcessMessage(bytes, size, &message_name,
                                          &source_url, &arguments)) {
    LOG(ERROR) << "A damaged process message from a renderer was dropped";
    return TRUE;
  }
  CefRefPtr<CefClient> client = browser->client();
  if (!client)
    return TRUE;  // closed: nothing is delivered after OnBeforeClose
  CefRefPtr<CefProcessMessage> received =
      cef_internal::CreateReceivedMessage(message_name, arguments, source_url);
  client->OnProcessMessageReceived(browser.get(), PID_RENDERER, received);
  cef_internal::InvalidateReceivedMessage(received);
  return TRUE;
}

}  // namespace

void ConnectProcessMessageSignals(CefBrowserHostImpl* browser) {
  g_signal_connect(browser->web_view(), "user-message-received",
                   G_CALLBACK(OnUserMessage), browser);
}

bool CefBrowserHostImpl::SendProcessMessage(
    CefProcessId target_process,
    CefRefPtr<CefProcessMessage> message) {
  if (target_process != PID_RENDERER || !message || !message->IsValid())
    return false;
  // The client goes at OnBeforeClose: a closed browser takes nothing.
  if (!client())
    return false;
  std::string bytes = cef_internal::EncodeProcessMessage(
      message->GetName().ToString(), std::string(), message->GetArgumentList());
  auto send = [](CefBrowserHostImpl* browser, std::string& payload) {
    if (!browser->web_view_ || browser->closed_)
      return;
    webkit_web_view_send_message_to_page(
        browser->web_view_,
        webkit_user_message_new(
            cef_internal::kProcessMessageName,
            cef_internal::NewBytesVariant(std::move(payload))),
        nullptr, nullptr, nullptr);
  };
  if (cef_internal::IsMainThread()) {
    send(this, bytes);
    return true;
  }
  CefRefPtr<CefBrowserHostImpl> self(this);
  auto payload = std::make_shared<std::string>(std::move(bytes));
  cef_internal::RunLaterOnMainLoop(
      [self, payload, send]() { send(self.get(), *payload); });
  return true;
}
