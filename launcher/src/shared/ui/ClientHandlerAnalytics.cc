// The page's usage events and switches of the analytics service, and the
// extraction of one entry of the packaged pages to a file.

#include <exception>
#include <string>
#include <vector>

#include <boost/thread/future.hpp>
#include <boost/thread/thread.hpp>

#include "include/wrapper/cef_helpers.h"
#include "shared/ProcessMessages.h"
#include "shared/game/LaunchError.h"
#include "shared/io/Analytics.h"
#include "shared/io/AnalyticsEvents.h"
#include "shared/io/LogText.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/PageRequest.h"
#include "shared/ui/UIProvider.h"

namespace {

typedef boost::optional<LaunchError> ExtractResult;

void SendAnalyticsReply(CefRefPtr<CefBrowser> browser, int token, bool ok) {
  CefRefPtr<CefProcessMessage> reply =
      CefProcessMessage::Create(process_messages::kAnalyticsCallback);
  reply->GetArgumentList()->SetInt(0, token);
  reply->GetArgumentList()->SetBool(1, ok);
  PageRequest::Send(browser, reply);
}

// [token, true] on success, [token, false, the error] otherwise.
void SendExtractReply(CefRefPtr<CefBrowser> browser,
                      int token,
                      const ExtractResult& error) {
  CefRefPtr<CefProcessMessage> reply =
      CefProcessMessage::Create(process_messages::kExtractFileCallback);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(0, token);
  arguments->SetBool(1, !error);
  if (error)
    arguments->SetDictionary(2, error->Serialize());
  PageRequest::Send(browser, reply);
}

LaunchError ExtractionFailed(const std::string& name,
                             const std::string& destination,
                             const std::string& details) {
  return LaunchError(LaunchErrors::CANT_COPY_FILE)
      .WithFile(destination)
      .WithDisplayName(name)
      .WithDetails(details);
}

}  // namespace

// Carries: 0 the request token, 1 the event name, 2 its properties. Every
// request with a readable token gets exactly one "analytics_callback".
void ClientHandler::LogAnalyticsEventRequest(const PageRequest& request) {
  int token = 0;
  if (!request.ReadInt(0, &token))
    return;
  std::string name;
  CefRefPtr<CefDictionaryValue> properties;
  if (!request.ReadString(1, &name) ||
      !request.ReadDictionary(2, &properties)) {
    SendAnalyticsReply(request.browser(), token, false);
    return;
  }
  boost::optional<AnalyticsEvents::Event> event =
      AnalyticsEvents::FindEvent(name);
  if (!event) {
    SendAnalyticsReply(request.browser(), token, false);
    return;
  }
  // Called once: at once when analytics is disabled, else on the IO thread
  // when the post has ended. It holds the browser until then.
  CefRefPtr<CefBrowser> browser = request.browser();
  analytics->PostEvent(*event, properties, [browser, token](bool ok) {
    SendAnalyticsReply(browser, token, ok);
  });
}

void ClientHandler::StartHeartbeatRequest(const PageRequest& /*request*/) {
  analytics->StartHeartbeat();
}

void ClientHandler::DisableAnalyticsRequest(const PageRequest& /*request*/) {
  analytics->Disable();
}

void ClientHandler::MarkInteractedWithRequest(const PageRequest& /*request*/) {
  analytics->MarkInteractedWith();
}

// Carries: 0 the request token, 1 the name of an entry of the packaged
// pages, 2 the destination. The entry is written only below the working or
// the lock directory. The copy runs on a detached thread of its own and the
// reply leaves from the continuation's thread; the UI thread never waits.
// Every request with a readable token gets exactly one reply, also when the
// arguments are malformed or the work ends in an exception.
void ClientHandler::ExtractFileRequest(const PageRequest& request) {
  int token = 0;
  if (!request.ReadInt(0, &token))
    return;
  std::string name;
  std::string destination;
  if (!request.ReadString(1, &name) || !request.ReadString(2, &destination)) {
    SendExtractReply(request.browser(), token,
                     ExtractionFailed(name, destination,
                                      "The request names no entry and "
                                      "destination."));
    return;
  }
  std::vector<boost::filesystem::path> roots = {workDir};
  if (lockDir)
    roots.push_back(*lockDir);
  // Holds the loaded archive, not the provider, which the resource manager
  // deletes at shutdown while an extraction may still run.
  UIProvider::EntryCopier copy = uiProvider->GetEntryCopier();
  CefRefPtr<CefBrowser> browser = request.browser();
  try {
    boost::packaged_task<ExtractResult()> task(
        [copy, name, destination, roots]() {
          return UIProvider::CopyEntryBelow(copy, name, destination, roots);
        });
    boost::future<ExtractResult> result = task.get_future();
    boost::thread(std::move(task)).detach();
    result.then(boost::launch::async, [browser, token, name, destination](
                                          boost::future<ExtractResult> done) {
      ExtractResult error;
      try {
        error = done.get();
      } catch (const std::exception& e) {
        error = ExtractionFailed(name, destination, e.what());
      } catch (...) {
        error = ExtractionFailed(name, destination, "The copy failed.");
      }
      SendExtractReply(browser, token, error);
    });
  } catch (const std::exception& e) {
    // No thread could be started (or no continuation attached): the copy
    // has not run.
    LOG(ERROR) << "Couldn't start the extraction of " << CutForLog(name) << ": "
               << e.what();
    SendExtractReply(browser, token,
                     ExtractionFailed(name, destination, e.what()));
  }
}
