// The peer of the launcher start-up benchmark: the least a WebKitGTK
// program does to show the launcher page. It registers the "orvanti" scheme
// on an ephemeral web context (nothing kept on disk), answers its requests
// on the main thread straight from ui.zip (and the page's installed-versions
// request with an empty listing), opens a 600 x 600 window with one
// view on "orvanti://launcher/launcher.html", and exits when that load has
// finished. Time runs from the start of main().
//
// Usage: bench_launcher_start_bare UI_ZIP [URL]

#include <gtk/gtk.h>
#include <unistd.h>
#include <unzip.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "load_probe.h"

namespace {

constexpr char kScheme[] = "orvanti";
constexpr char kPrefix[] = "orvanti://launcher/";
// The page asks for the installed versions; a fresh working directory has
// none, which the launcher answers with an empty listing.
constexpr char kVersionsUrl[] = "orvanti://versions/installed/";
constexpr char kEmptyListing[] = "{}";
constexpr char kDefaultUrl[] = "orvanti://launcher/launcher.html";
constexpr int kWindowSize = 600;
// A start that hangs ends the process instead of the benchmark run.
constexpr unsigned kTimeLimitSeconds = 60;

struct Archive {
  std::string path;
  unzFile zip = nullptr;  // opened on the first request, as the launcher does
};

const char* MimeTypeOf(const std::string& name) {
  struct Entry {
    const char* extension;
    const char* mime_type;
  };
  static const Entry kTypes[] = {
      {".html", "text/html"},        {".htm", "text/html"},
      {".js", "text/javascript"},    {".css", "text/css"},
      {".json", "application/json"}, {".png", "image/png"},
      {".jpg", "image/jpeg"},        {".gif", "image/gif"},
      {".svg", "image/svg+xml"},     {".ico", "image/x-icon"},
      {".woff", "font/woff"},        {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},          {".txt", "text/plain"},
  };
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    std::string extension = name.substr(dot);
    for (char& c : extension)
      c = static_cast<char>(g_ascii_tolower(c));
    for (const Entry& type : kTypes) {
      if (extension == type.extension)
        return type.mime_type;
    }
  }
  return "application/octet-stream";
}

void FinishNotFound(WebKitURISchemeRequest* request, const char* uri) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                              "not in the archive: %s", uri);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Reads the entry named by the URL's path (case-insensitively, like the
// launcher's archive lookup) and hands it to the engine in one piece.
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* archive = static_cast<Archive*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::string name = uri ? uri : "";
  if (name == kVersionsUrl) {
    GInputStream* stream = g_memory_input_stream_new_from_data(
        kEmptyListing, sizeof(kEmptyListing) - 1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, sizeof(kEmptyListing) - 1,
                                     "application/json");
    g_object_unref(stream);
    return;
  }
  if (name.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0) {
    FinishNotFound(request, uri);
    return;
  }
  name.erase(0, sizeof(kPrefix) - 1);
  name = name.substr(0, name.find_first_of("?#"));

  if (!archive->zip)
    archive->zip = unzOpen64(archive->path.c_str());
  unz_file_info64 info;
  if (!archive->zip || name.empty() ||
      unzLocateFile(archive->zip, name.c_str(), 2) != UNZ_OK ||
      unzGetCurrentFileInfo64(archive->zip, &info, nullptr, 0, nullptr, 0,
                              nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile(archive->zip) != UNZ_OK) {
    FinishNotFound(request, uri);
    return;
  }
  const gsize size = static_cast<gsize>(info.uncompressed_size);
  auto* bytes = static_cast<guint8*>(g_malloc(size > 0 ? size : 1));
  gsize read = 0;
  while (read < size) {
    const int n = unzReadCurrentFile(archive->zip, bytes + read,
                                     static_cast<unsigned>(size - read));
    if (n <= 0)
      break;
    read += static_cast<gsize>(n);
  }
  unzCloseCurrentFile(archive->zip);
  if (read != size) {
    g_free(bytes);
    FinishNotFound(request, uri);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_data(
      bytes, static_cast<gssize>(size), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size),
                                   MimeTypeOf(name));
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  const launcher_start::Clock::time_point origin = launcher_start::Clock::now();
  alarm(kTimeLimitSeconds);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s UI_ZIP [URL]\n", argv[0]);
    return 2;
  }
  Archive archive;
  archive.path = argv[1];
  const std::string url = argc > 2 ? argv[2] : kDefaultUrl;

  launcher_start::LoadProbe probe(origin, url, [] { gtk_main_quit(); });
  gtk_init(&argc, &argv);
  probe.Install();

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, kScheme, OnSchemeRequest,
                                         &archive, nullptr);
  WebKitSecurityManager* security =
      webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              kScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowSize, kWindowSize);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), url.c_str());
  gtk_widget_show_all(window);

  gtk_main();

  if (!probe.done() || probe.failed()) {
    std::fprintf(stderr, "bare-webkitgtk: %s did not load: %s\n", url.c_str(),
                 probe.failed() ? probe.failure().c_str() : "window closed");
    return 1;
  }
  probe.PrintSample("bare-webkitgtk");
  if (archive.zip)
    unzClose(archive.zip);
  return 0;
}
