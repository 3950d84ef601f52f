#include "shared/ui/LocalVersionProvider.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/URLText.h"
#include "shared/game/VersionText.h"
#include "shared/io/ReadWholeFile.h"

namespace fs = boost::filesystem;

namespace {

const char kInstalled[] = "installed/";

// IO thread. Serves the document, or passes the request on without one.
void RespondWithListOnIOThread(
    scoped_refptr<CefResourceManager::Request> request,
    CefRefPtr<CefStreamReader> reader) {
  CEF_REQUIRE_IO_THREAD();
  if (!reader) {
    request->Continue(nullptr);
    return;
  }
  request->Continue(new CefStreamResourceHandler(
      request->mime_type_resolver().Run(request->url()), reader));
}

// FILE thread. The task carries a copy of the folder rather than the
// provider: the manager may delete the provider on the IO thread while the
// folder is being read.
void ListVersionsOnFileThread(
    scoped_refptr<CefResourceManager::Request> request,
    fs::path versionsDir) {
  CEF_REQUIRE_FILE_THREAD();
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(LocalVersionProvider::GetVersionList(versionsDir));
  std::string json = CefWriteJSON(value, JSON_WRITER_PRETTY_PRINT).ToString();
  // CreateForData copies the bytes.
  CefRefPtr<CefStreamReader> reader =
      CefStreamReader::CreateForData(&json[0], json.size());
  // With no IO thread (the browser shuts down) the request is answered from
  // here, without the document: Continue may be called on any thread.
  if (!CefPostTask(TID_IO,
                   base::Bind(&RespondWithListOnIOThread, request, reader))) {
    request->Continue(nullptr);
  }
}

}  // namespace

LocalVersionProvider::LocalVersionProvider(const std::string& urlPrefix,
                                           const fs::path& versionsDir)
    : urlPrefix(URLText::WithTrailingSlash(urlPrefix)),
      versionsDir(versionsDir) {}

LocalVersionProvider::~LocalVersionProvider() {}

bool LocalVersionProvider::OnRequest(
    scoped_refptr<CefResourceManager::Request> request) {
  CEF_REQUIRE_IO_THREAD();
  const std::string url = request->url();
  if (url.find(urlPrefix) != 0 || url.substr(urlPrefix.size()) != kInstalled)
    return false;
  // No FILE thread (the browser shuts down): nothing can be listed, and the
  // request passes on at once.
  if (!CefPostTask(TID_FILE, base::Bind(&ListVersionsOnFileThread, request,
                                        versionsDir))) {
    request->Continue(nullptr);
  }
  return true;
}

CefRefPtr<CefDictionaryValue> LocalVersionProvider::GetVersionList() const {
  return GetVersionList(versionsDir);
}

// static
CefRefPtr<CefDictionaryValue> LocalVersionProvider::GetVersionList(
    const fs::path& versionsDir) {
  CefRefPtr<CefDictionaryValue> versions = CefDictionaryValue::Create();
  boost::system::error_code error;
  fs::directory_iterator it(versionsDir, error);
  if (error)
    return versions;
  LOG(INFO) << "Looking for installed versions in " << versionsDir.string();

  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error)
      break;
    const fs::path entry = it->path();
    const std::string name = entry.filename().string();
    boost::system::error_code statusError;
    if (!fs::is_directory(fs::status(entry, statusError))) {
      LOG(ERROR) << "Found an unexpected file " << name;
      continue;
    }
    const fs::path versionFile =
        versionsDir / VersionText::VersionFile(name, ".json");
    if (!fs::is_regular_file(fs::status(versionFile, statusError))) {
      LOG(ERROR) << "Version " << name << " doesn't have a json file.";
      continue;
    }
    std::string text;
    if (!ReadWholeFile(versionFile, text)) {
      LOG(ERROR) << "Couldn't open version " << name << ": "
                 << GetLastErrorCode().message();
      continue;
    }
    if (text.empty()) {
      LOG(ERROR) << "Version " << name << " is empty?";
      continue;
    }
    cef_json_parser_error_t parseError = JSON_NO_ERROR;
    CefString parseMessage;
    CefRefPtr<CefValue> value = CefParseJSONAndReturnError(
        text, JSON_PARSER_RFC, parseError, parseMessage);
    if (!value) {
      LOG(ERROR) << "Couldn't parse version " << name << ": "
                 << parseMessage.ToString();
      continue;
    }
    versions->SetValue(name, value);
  }
  if (error) {
    // The folder changed under the iteration; what was gathered is served.
    LOG(ERROR) << "Couldn't go on listing " << versionsDir.string() << ": "
               << error.message();
  }
  return versions;
}
