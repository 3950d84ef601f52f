#include "osx/io/PackagedUiProvider.h"

#include <cctype>
#include <string>
#include <utility>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_stream.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/URLText.h"

namespace {

// "%XX" becomes its byte; a "%" without two hex digits stays as it is.
std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out.push_back(
          static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

// static
UIProvider* UIProvider::Create(const std::string& urlPrefix) {
  return new PackagedUiProvider(urlPrefix);
}

PackagedUiProvider::PackagedUiProvider(const std::string& urlPrefix)
    : urlPrefix(URLText::WithTrailingSlash(urlPrefix)),
      pendingRequests(std::make_shared<Queue>()),
      weakFactory(this) {}

PackagedUiProvider::PackagedUiProvider(
    const std::string& urlPrefix,
    const boost::filesystem::path& archivePath)
    : urlPrefix(URLText::WithTrailingSlash(urlPrefix)),
      archivePath(archivePath),
      pendingRequests(std::make_shared<Queue>()),
      weakFactory(this) {}

bool PackagedUiProvider::Queue::Add(
    scoped_refptr<CefResourceManager::Request> request) {
  std::lock_guard<std::mutex> guard(lock_);
  if (abandoned_)
    return false;
  requests_.push_back(std::move(request));
  return true;
}

std::vector<scoped_refptr<CefResourceManager::Request>>
PackagedUiProvider::Queue::TakeAll() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<scoped_refptr<CefResourceManager::Request>> taken;
  taken.swap(requests_);
  return taken;
}

void PackagedUiProvider::Queue::Abandon() {
  std::vector<scoped_refptr<CefResourceManager::Request>> taken;
  {
    std::lock_guard<std::mutex> guard(lock_);
    abandoned_ = true;
    taken.swap(requests_);
  }
  // Continue may be called on any thread.
  for (const scoped_refptr<CefResourceManager::Request>& request : taken)
    request->Continue(nullptr);
}

PackagedUiProvider::~PackagedUiProvider() {
  // A load still under way must find nothing to come back to; the queued
  // requests and the archive go afterwards, with the members.
  weakFactory.InvalidateWeakPtrs();
}

bool PackagedUiProvider::OnRequest(
    scoped_refptr<CefResourceManager::Request> request) {
  CEF_REQUIRE_IO_THREAD();
  if (request->url().find(urlPrefix) != 0)
    return false;
  if (!loadStarted) {
    loadStarted = true;
    pendingRequests->Add(request);
    if (!CefPostTask(TID_FILE, base::Bind(&PackagedUiProvider::LoadOnFileThread,
                                          weakFactory.GetWeakPtr(),
                                          pendingRequests, archivePath))) {
      // No FILE thread (the browser shuts down): there is no archive.
      LOG(ERROR) << "Couldn't load packaged UI! No thread to read it on.";
      ContinueOnIOThread(nullptr);
    }
    return true;
  }
  if (!loadEnded) {
    // After an abandoned load the request passes on at once.
    if (!pendingRequests->Add(request))
      request->Continue(nullptr);
    return true;
  }
  ContinueRequest(request);
  return true;
}

// static
void PackagedUiProvider::LoadOnFileThread(
    base::WeakPtr<PackagedUiProvider> provider,
    std::shared_ptr<Queue> queue,
    boost::optional<boost::filesystem::path> archivePath) {
  CEF_REQUIRE_FILE_THREAD();
  const std::string path =
      archivePath ? archivePath->string() : GetResource("ui.zip");
  CefRefPtr<CefZipArchive> result;
  // The reader opens regular files only and never blocks on opening. A
  // missing or unreadable archive is no error of its own: the requests then
  // pass on to the next provider.
  CefRefPtr<CefStreamReader> stream =
      path.empty() ? nullptr : CefStreamReader::CreateForFile(path);
  if (stream) {
    result = new CefZipArchive();
    if (result->Load(stream, CefString(), true) == 0) {
      LOG(ERROR)
          << "Couldn't load packaged UI! Archive is empty or not an archive.";
      result = nullptr;
    }
  }
  // Does nothing when the provider is gone by the time the task runs. With
  // no IO thread to go back to, the waiting requests are answered from here.
  if (!CefPostTask(TID_IO, base::Bind(&PackagedUiProvider::ContinueOnIOThread,
                                      provider, result))) {
    queue->Abandon();
  }
}

void PackagedUiProvider::ContinueOnIOThread(CefRefPtr<CefZipArchive> loaded) {
  CEF_REQUIRE_IO_THREAD();
  loadEnded = true;
  {
    std::lock_guard<std::mutex> guard(archiveLock);
    archive = loaded;
  }
  for (const scoped_refptr<CefResourceManager::Request>& request :
       pendingRequests->TakeAll()) {
    ContinueRequest(request);
  }
}

void PackagedUiProvider::ContinueRequest(
    scoped_refptr<CefResourceManager::Request> request) {
  CEF_REQUIRE_IO_THREAD();
  CefRefPtr<CefZipArchive> loaded = GetArchive();
  boost::optional<std::string> name =
      EntryNameForUrl(request->url(), urlPrefix);
  CefRefPtr<CefZipArchive::File> file =
      loaded && name ? loaded->GetFile(*name) : nullptr;
  if (!file) {
    request->Continue(nullptr);  // the next provider may have it
    return;
  }
  // The launcher's documents refuse to be framed by another origin's: such a
  // page could lay them under its own and have the user act on them. (The
  // engine here applies these headers only to documents it fetches itself;
  // the renderer stops such a framed document of this scheme on its own.)
  CefResponse::HeaderMap headers;
  headers.insert(std::make_pair("X-Frame-Options", "SAMEORIGIN"));
  headers.insert(
      std::make_pair("Content-Security-Policy", "frame-ancestors 'self'"));
  request->Continue(new CefStreamResourceHandler(
      200, "OK", request->mime_type_resolver().Run(request->url()), headers,
      file->GetStreamReader()));
}

boost::optional<LaunchError> PackagedUiProvider::DownloadFile(
    std::string name,
    boost::filesystem::path destination) {
  return CopyEntry(GetArchive(), name, destination);
}

UIProvider::EntryCopier PackagedUiProvider::GetEntryCopier() {
  CefRefPtr<CefZipArchive> loaded = GetArchive();
  return [loaded](const std::string& name,
                  const boost::filesystem::path& destination) {
    return CopyEntry(loaded, name, destination);
  };
}

// static
boost::optional<LaunchError> PackagedUiProvider::CopyEntry(
    CefRefPtr<CefZipArchive> loaded,
    const std::string& name,
    const boost::filesystem::path& destination) {
  if (!loaded) {
    return LaunchError(LaunchErrors::CANT_COPY_FILE)
        .WithFile(destination)
        .WithDisplayName(name)
        .WithDetails("UI isn't available yet.");
  }
  CefRefPtr<CefZipArchive::File> file = loaded->GetFile(name);
  if (!file)
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE).WithDetails(name);

  CefRefPtr<CefStreamWriter> writer =
      CefStreamWriter::CreateForFile(destination.string());
  if (!writer) {
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
        .WithFile(destination)
        .WithError(GetLastErrorCode());
  }
  // A short write or a failed flush (a full disk) is a failure too, not a
  // success with a truncated file. Entries are never empty.
  if (writer->Write(file->GetData(), file->GetDataSize(), 1) != 1 ||
      writer->Flush() != 0) {
    const boost::system::error_code error = GetLastErrorCode();
    return LaunchError(LaunchErrors::CANT_ACCESS_FILE)
        .WithFile(destination)
        .WithError(error);
  }
  return boost::none;  // releasing the writer closes the file
}

// static
boost::optional<std::string> PackagedUiProvider::EntryNameForUrl(
    const std::string& url,
    const std::string& urlPrefix) {
  if (url.find(urlPrefix) != 0)
    return boost::none;
  const std::string path = PercentDecode(url.substr(urlPrefix.size()));
  if (path.find('\0') != std::string::npos)
    return boost::none;

  std::vector<std::string> segments;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string segment = path.substr(
        start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment == "..") {
      if (segments.empty())
        return boost::none;  // above the root
      segments.pop_back();
    } else if (segment != ".") {
      segments.push_back(segment);
    }
    if (slash == std::string::npos)
      break;
    start = slash + 1;
  }
  std::string name;
  for (size_t i = 0; i < segments.size(); ++i)
    name += (i ? "/" : "") + segments[i];
  return name;
}

CefRefPtr<CefZipArchive> PackagedUiProvider::GetArchive() const {
  std::lock_guard<std::mutex> guard(archiveLock);
  return archive;
}
