// The dispatch of the page's requests, and the requests that only forward to
// the browser (find-in-page, the file dialog) or to the system (opening a
// folder or a text file).

#include <strings.h>

#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>

#include "include/wrapper/cef_helpers.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/ProcessMessages.h"
#include "shared/io/LogText.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/OrvantiScheme.h"
#include "shared/ui/PageRequest.h"
#include "shared/ui/RunFileDialogCallback.h"

namespace fs = boost::filesystem;
namespace messages = process_messages;

namespace {

// True when `name`'s last element ends in ".app" (in any case, as the
// macOS file system compares names): an application bundle, which the file
// manager would start rather than show.
bool IsApplicationBundleName(const fs::path& path) {
  const std::string name = path.filename().string();
  const size_t length = sizeof(".app") - 1;
  return name.size() > length &&
         strcasecmp(name.c_str() + name.size() - length, ".app") == 0;
}

}  // namespace

// static
bool ClientHandler::IsLauncherDocument(const std::string& url) {
  return url.compare(0, sizeof(kLauncherDocumentPrefix) - 1,
                     kLauncherDocumentPrefix) == 0;
}

bool ClientHandler::OnProcessMessageReceived(
    CefRefPtr<CefBrowser> browser,
    CefProcessId /*source_process*/,
    CefRefPtr<CefProcessMessage> message) {
  CEF_REQUIRE_UI_THREAD();
  if (!message || !browser)
    return false;
  typedef void (ClientHandler::*Handler)(const PageRequest&);
  // In the order in which the names are tested; compared exactly.
  static const struct {
    const char* name;
    Handler handle;
  } kRequests[] = {
      {messages::kOpenFileDialog, &ClientHandler::OpenFileDialogRequest},
      {messages::kAddGameInstance, &ClientHandler::AddGameInstanceRequest},
      {messages::kStartGameInstance, &ClientHandler::StartGameInstanceRequest},
      {messages::kRegisterLogListener,
       &ClientHandler::RegisterLogListenerRequest},
      {messages::kGetSystemInfo, &ClientHandler::GetSystemInfoRequest},
      {messages::kWritePreferences, &ClientHandler::WritePreferencesRequest},
      {messages::kReadPreferences, &ClientHandler::ReadPreferencesRequest},
      {messages::kPopPendingCrashList,
       &ClientHandler::PopPendingCrashListRequest},
      {messages::kOpenLogWindow, &ClientHandler::OpenLogWindowRequest},
      {messages::kSearchPage, &ClientHandler::SearchPageRequest},
      {messages::kStopSearch, &ClientHandler::StopSearchRequest},
      {messages::kLogAnalyticsEvent, &ClientHandler::LogAnalyticsEventRequest},
      {messages::kStartHeartbeat, &ClientHandler::StartHeartbeatRequest},
      {messages::kDisableAnalytics, &ClientHandler::DisableAnalyticsRequest},
      {messages::kMarkInteractedWith,
       &ClientHandler::MarkInteractedWithRequest},
      {messages::kOpenDirectory, &ClientHandler::OpenDirectoryRequest},
      {messages::kOpenTextFile, &ClientHandler::OpenTextFileRequest},
      {messages::kExtractFile, &ClientHandler::ExtractFileRequest},
      {messages::kGetFileInfo, &ClientHandler::GetFileInfoRequest},
      // The renderer's answer to log rows, not a request of the page's.
      {messages::kGameInstanceLogTaken, &ClientHandler::LogRowsTakenRequest},
  };
  const std::string name = message->GetName().ToString();
  for (const auto& request : kRequests) {
    if (name != request.name)
      continue;
    // The document that sent the message, not the view's address: while a
    // navigation is under way the view already names its target. The
    // frames above it count too: a launcher page framed by another origin's
    // would do that page's bidding.
    std::string source = message->GetSourceURL().ToString();
    bool launcher = IsLauncherDocument(source);
    std::vector<CefString> ancestors;
    message->GetSourceAncestorURLs(ancestors);
    for (const CefString& ancestor : ancestors) {
      if (launcher && !IsLauncherDocument(ancestor.ToString())) {
        launcher = false;
        source = ancestor.ToString();
      }
    }
    if (!launcher) {
      LOG(WARNING) << "Ignoring the request \"" << name
                   << "\" of a page outside the launcher: \""
                   << CutForLog(source) << "\"";
      return false;
    }
    (this->*request.handle)(PageRequest(browser, message));
    return true;
  }
  return false;
}

void ClientHandler::OpenFileDialogRequest(const PageRequest& request) {
  int mode = 0;
  std::string title;
  std::string defaultPath;
  CefRefPtr<CefListValue> filterList;
  int selectedFilter = 0;
  bool readFile = false;
  int dialogId = 0;
  namespace at = messages::open_file_dialog;
  if (!request.ReadInt(at::kMode, &mode) ||
      !request.ReadString(at::kTitle, &title) ||
      !request.ReadString(at::kDefaultPath, &defaultPath) ||
      !request.ReadList(at::kFilters, &filterList) ||
      !request.ReadInt(at::kSelectedFilter, &selectedFilter) ||
      !request.ReadBool(at::kReadContents, &readFile) ||
      !request.ReadInt(at::kRequestId, &dialogId)) {
    return;
  }
  std::vector<CefString> filters;
  for (size_t i = 0; i < filterList->GetSize(); ++i) {
    if (filterList->GetType(i) != VTYPE_STRING) {
      request.WarnMalformed("filter " + std::to_string(i), "a string");
      return;
    }
    filters.push_back(filterList->GetString(i));
  }

  // The dialog opens in the default path's folder, made to exist first.
  if (!defaultPath.empty()) {
    const bool folderMode = mode == FILE_DIALOG_OPEN_FOLDER;
    const fs::path folder = folderMode ? fs::path(defaultPath)
                                       : fs::path(defaultPath).parent_path();
    boost::system::error_code error;
    if (!folder.empty() && !fs::create_directories(folder, error) && error) {
      if (folderMode) {
        LOG(ERROR) << "Couldn't create directory " << CutForLog(folder) << ": "
                   << error.message();
      } else {
        LOG(ERROR) << "Couldn't create directory " << CutForLog(folder.string())
                   << ": " << error.message();
      }
    }
  }

  CefRefPtr<CefBrowserHost> host = request.browser()->GetHost();
  if (!host)
    return;
  // The mode goes to the dialog as it came, without flag bits. A second
  // request while this browser's dialog is open is answered at once as
  // cancelled; its id keeps that answer from the first one's callbacks.
  host->RunFileDialog(
      static_cast<CefBrowserHost::FileDialogMode>(mode), title, defaultPath,
      filters, selectedFilter,
      new RunFileDialogCallback(request.browser(), readFile, dialogId));
}

void ClientHandler::SearchPageRequest(const PageRequest& request) {
  std::string text;
  bool forward = false;
  bool matchCase = false;
  bool findNext = false;
  if (!request.ReadString(0, &text) || !request.ReadBool(1, &forward) ||
      !request.ReadBool(2, &matchCase) || !request.ReadBool(3, &findNext)) {
    return;
  }
  // No find handler is offered, so the match counts go to no one.
  if (CefRefPtr<CefBrowserHost> host = request.browser()->GetHost())
    host->Find(0, text, forward, matchCase, findNext);
}

void ClientHandler::StopSearchRequest(const PageRequest& request) {
  if (CefRefPtr<CefBrowserHost> host = request.browser()->GetHost())
    host->StopFinding(true);
}

void ClientHandler::OpenDirectoryRequest(const PageRequest& request) {
  std::string text;
  if (!request.ReadString(0, &text))
    return;
  const fs::path path(text);
  // A bundle is a folder the file manager would run; the folder named and
  // the one it leads to (links followed) are both looked at.
  boost::system::error_code error;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (IsApplicationBundleName(path.lexically_normal()) ||
      (!error && IsApplicationBundleName(resolved))) {
    LOG(ERROR) << "Couldn't open " << CutForLog(path)
               << ": an application bundle";
    return;
  }
  OpenDirectory(path);
}

void ClientHandler::OpenTextFileRequest(const PageRequest& request) {
  std::string text;
  if (request.ReadString(0, &text))
    OpenTextFile(fs::path(text));
}
