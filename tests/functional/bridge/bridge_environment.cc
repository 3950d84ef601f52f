// Starts the context once for the test program: the "orvanti" scheme serves
// the entries of the bundle's ui.zip under every host, and the web
// processes load the bundle's helper module, whose renderer side is the
// launcher library's own.

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "bridge_client.h"
#include "include/cef_app.h"
#include "include/cef_scheme.h"
#include "include/internal/cef_mime_types.h"
#include "include/test/cef_test_browser.h"
#include "include/wrapper/cef_stream_resource_handler.h"
#include "include/wrapper/cef_zip_archive.h"
#include "test_support/scoped_temp_dir.h"

namespace bridge_test {

// Has no header of its own, so this declaration must match the definition; SetUp() calls it before
// CEF starts.
void SetRendererLogFile(const std::string& path);

namespace {

// The folder of the running executable, so the bundle is found whatever the working directory:
// "/opt/t/tests" gives "/opt/t".
std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t size = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (size <= 0)
    return ".";
  // readlink() writes no terminator; the buffer size passed to it left one byte free for this.
  path[size] = '\0';
  std::string text(path);
  return text.substr(0, text.find_last_of('/'));
}

// Serves "orvanti://<any host>/<entry>" from the archive.
class ArchiveFactory : public CefSchemeHandlerFactory {
 public:
  explicit ArchiveFactory(scoped_refptr<CefZipArchive> archive)
      : archive_(archive) {}

  // CEF calls this on its IO thread. The archive is filled before the factory is registered, so
  // requests only read it.
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>,
                                       CefRefPtr<CefFrame>,
                                       const CefString&,
                                       CefRefPtr<CefRequest> request) override {
    std::string url = request->GetURL().ToString();
    // A query or fragment is no part of an entry's name: "bridge.html?a=1#b" looks up
    // "bridge.html".
    const size_t query = url.find_first_of("?#");
    if (query != std::string::npos)
      url.erase(query);
    const size_t path = url.find('/', std::string("orvanti://").size());
    if (path == std::string::npos)
      return nullptr;
    const std::string entry = url.substr(path + 1);
    CefRefPtr<CefZipArchive::File> file = archive_->GetFile(entry);
    if (!file)
      return nullptr;
    const size_t dot = entry.find_last_of('.');
    const std::string mime =
        dot == std::string::npos
            ? "text/html"
            : CefGetMimeType(entry.substr(dot + 1)).ToString();
    return new CefStreamResourceHandler(mime.empty() ? "text/html" : mime,
                                        file->GetStreamReader());
  }

 private:
  scoped_refptr<CefZipArchive> archive_;
  IMPLEMENT_REFCOUNTING(ArchiveFactory);
};

// Set on CEF's UI thread, which is the thread that called CefInitialize() as long as
// multi_threaded_message_loop stays off, so a plain bool is enough.
bool g_context_ready = false;

class BridgeApp : public CefApp, public CefBrowserProcessHandler {
 public:
  CefRefPtr<CefBrowserProcessHandler> GetBrowserProcessHandler() override {
    return this;
  }
  void OnContextInitialized() override { g_context_ready = true; }
  void OnRegisterCustomSchemes(
      CefRefPtr<CefSchemeRegistrar> registrar) override {
    // The first flag makes the scheme a standard one, with a host and a path in its URLs, as
    // Create() expects. CEF needs the same registration in every process.
    registrar->AddCustomScheme("orvanti", true, false, false);
  }

 private:
  IMPLEMENT_REFCOUNTING(BridgeApp);
};

class BridgeEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    log_folder_ =
        std::make_unique<tessaline_test::ScopedTempDir>("bridge_tests");
    const std::string log_file =
        (log_folder_->path() / "launcher_log.txt").string();
    SetRendererLogFile(log_file);
    CefSettings settings;
    // Keeps switches on the test program's command line, such as gtest's, from configuring CEF.
    settings.command_line_args_disabled = true;
    settings.log_severity = LOGSEVERITY_INFO;
    CefString(&settings.log_file) = log_file;
    ASSERT_TRUE(
        CefInitialize(CefMainArgs(), settings, new BridgeApp(), nullptr));
    // The scheme handler factory can only be registered once the context is initialized.
    ASSERT_TRUE(
        cef_test::WaitUntil([]() { return g_context_ready; }, kTimeoutMs));
    scoped_refptr<CefZipArchive> archive = new CefZipArchive();
    const std::string zip = ProgramFolder() + "/Resources/ui.zip";
    CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForFile(zip);
    ASSERT_TRUE(stream) << zip;
    // Load() returns the number of entries, so an archive without any fails here rather than in
    // each page load.
    ASSERT_GT(archive->Load(stream, "", true), 0u);
    ASSERT_TRUE(CefRegisterSchemeHandlerFactory("orvanti", "",
                                                new ArchiveFactory(archive)));
  }
  void TearDown() override {
    // CEF's log file lies in the folder, so CEF ends before the folder is released.
    CefShutdown();
    log_folder_.reset();
  }

 private:
  std::unique_ptr<tessaline_test::ScopedTempDir> log_folder_;
};

// Runs during static initialization, ahead of RUN_ALL_TESTS(). gtest owns and deletes the
// environment.
const auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new BridgeEnvironment());

}  // namespace

}  // namespace bridge_test
