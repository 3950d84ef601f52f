/*
 * Opens folders, text files and web addresses with the user's default handlers through GIO. A
 * request is first offered to the test observer, if one is installed, which may answer it in place
 * of a program; openURL turns away other schemes before that. Failures return false with errno set
 * from the GError, so a caller should read errno at once.
 */
#include "foundation/Workspace.h"

#include <gio/gio.h>

#include <cerrno>

#include "src/TestObserver.h"

namespace foundation {

const char kFolderContentType[] = "inode/directory";
const char kTextFileContentType[] = "text/plain";

namespace {

// The errno for a failed start of a handler.
int ErrnoOf(const GError* error) {
  // Error codes have meaning only within their domain, so the domain is compared first.
  if (error && error->domain == G_SPAWN_ERROR) {
    switch (error->code) {
      case G_SPAWN_ERROR_ACCES:
      case G_SPAWN_ERROR_PERM:
        return EACCES;
      case G_SPAWN_ERROR_NOENT:
        return ENOENT;
      case G_SPAWN_ERROR_NOMEM:
        return ENOMEM;
      case G_SPAWN_ERROR_NOEXEC:
        return ENOEXEC;
      default:
        break;
    }
  }
  if (error && error->domain == G_IO_ERROR &&
      (error->code == G_IO_ERROR_NOT_SUPPORTED ||
       error->code == G_IO_ERROR_NOT_FOUND))
    return EOPNOTSUPP;  // No handler for the address's scheme.
  // Other errors end here, as does a failure that left no GError.
  return EIO;
}

// Starts the user's default handler of `content_type` on the file at `path`.
bool OpenWithDefaultFor(const char* content_type, const std::string& path) {
  bool recorded_result = false;
  if (internal::TestObserver* observer = internal::testObserver()) {
    if (observer->takeWorkspaceRequest(content_type, path, &recorded_result))
      return recorded_result;
  }

  // Only the content type chooses: never the handler of the file's own type.
  GAppInfo* app = g_app_info_get_default_for_type(content_type, FALSE);
  if (!app) {
    errno = EOPNOTSUPP;
    return false;
  }
  GFile* file = g_file_new_for_path(path.c_str());
  GList* files = g_list_append(nullptr, file);
  GError* error = nullptr;
  gboolean started = g_app_info_launch(app, files, nullptr, &error);
  // Taken while the error still exists, but stored in errno last, because the cleanup calls below
  // may change errno.
  int launch_errno = started ? 0 : ErrnoOf(error);
  if (error)
    g_error_free(error);
  // Frees the list cells alone; the file in it needs its own unref.
  g_list_free(files);
  g_object_unref(file);
  g_object_unref(app);
  if (!started)
    errno = launch_errno;
  return started;
}

bool IsWebAddress(const std::string& url) {
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  // Text without a scheme, such as "readme.txt", is no web address.
  if (!scheme)
    return false;
  // g_uri_parse_scheme keeps the letters' case; schemes compare without it.
  bool web = g_ascii_strcasecmp(scheme, "http") == 0 ||
             g_ascii_strcasecmp(scheme, "https") == 0;
  g_free(scheme);
  return web;
}

}  // namespace

Workspace& Workspace::sharedWorkspace() {
  // Never deleted, so it can still be used while static objects are destroyed at exit.
  static Workspace* workspace = new Workspace();
  return *workspace;
}

bool Workspace::openFolder(const std::string& path) {
  return OpenWithDefaultFor(kFolderContentType, path);
}

bool Workspace::openTextFile(const std::string& path) {
  return OpenWithDefaultFor(kTextFileContentType, path);
}

bool Workspace::openURL(const std::string& url) {
  // Checked before the observer is asked, so a refused scheme is never recorded and fails the same
  // way in tests.
  if (!IsWebAddress(url)) {
    errno = EOPNOTSUPP;
    return false;
  }
  bool recorded_result = false;
  if (internal::TestObserver* observer = internal::testObserver()) {
    if (observer->takeWorkspaceRequest("url", url, &recorded_result))
      return recorded_result;
  }
  GError* error = nullptr;
  gboolean started =
      g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  int launch_errno = started ? 0 : ErrnoOf(error);
  if (error)
    g_error_free(error);
  if (!started)
    errno = launch_errno;
  return started;
}

}  // namespace foundation
