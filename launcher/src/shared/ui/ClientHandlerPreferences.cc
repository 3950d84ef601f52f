// The page's preferences file, and what the page learns about the machine:
// the system information and the description of a path.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "include/wrapper/cef_helpers.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/LauncherSettings.h"
#include "shared/ProcessMessages.h"
#include "shared/io/Analytics.h"
#include "shared/io/ReadWholeFile.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/PageRequest.h"
#include "shared/ui/VersionInfo.h"

namespace fs = boost::filesystem;

namespace {

const char kPreferencesFile[] = "launcher_profiles.json";

// The most symbolic links followed, as the system's own lookups do.
const int kMaxLinks = 40;

// The file that a write of `file` replaces: `file` itself or, when it is a
// symbolic link, the file that the link (and every link it leads to) names
// in the end, which need not exist yet. A relative link is taken from the
// link's own folder. False with errno set (ELOOP past kMaxLinks links) when
// it cannot be told.
bool ResolveLinks(fs::path file, fs::path* target) {
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat status;
    if (lstat(file.c_str(), &status) != 0) {
      if (errno != ENOENT)
        return false;
      *target = file;  // a new file, made where the path points
      return true;
    }
    if (!S_ISLNK(status.st_mode)) {
      *target = file;
      return true;
    }
    std::string text(static_cast<size_t>(status.st_size) + 1, '\0');
    const ssize_t length = readlink(file.c_str(), &text[0], text.size());
    if (length < 0)
      return false;
    if (static_cast<size_t>(length) >= text.size()) {
      errno = EAGAIN;  // replaced meanwhile by a longer link
      return false;
    }
    text.resize(static_cast<size_t>(length));
    const fs::path next(text);
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  errno = ELOOP;
  return false;
}

// Writes `text` to a new file beside `file` and renames it over `file`, so
// that a failure at any point (a full disk, a crash) leaves the old file
// whole; the new file keeps the old one's permissions. False with errno set
// when any step failed; the new file is then gone.
bool ReplaceFile(const fs::path& file, const std::string& text) {
  std::string temporary = file.string() + ".XXXXXX";
  const int fd = mkostemp(&temporary[0], O_CLOEXEC);
  if (fd < 0)
    return false;
  struct stat old;
  bool written =
      stat(file.c_str(), &old) != 0 || fchmod(fd, old.st_mode & 07777) == 0;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t count = write(fd, text.data() + done, text.size() - done);
    if (count < 0 && errno == EINTR)
      continue;
    written = count > 0;
    if (written)
      done += static_cast<size_t>(count);
    else if (count == 0)
      errno = EIO;
  }
  // On the disk before it takes the old file's place.
  written = written && fsync(fd) == 0;
  written = close(fd) == 0 && written;
  if (written && rename(temporary.c_str(), file.c_str()) == 0)
    return true;
  const int saved = errno;
  unlink(temporary.c_str());
  errno = saved;
  return false;
}

// True when `path` is `root` or lies below it, comparing path elements, so
// that "/a/bc" is not inside "/a/b" and every absolute path is inside "/".
bool IsInside(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator of the root ("/a/b/") adds a "." element.
    if (*r == "." && std::next(r) == root.end())
      break;
    if (p == path.end() || *p != *r)
      return false;
  }
  return true;
}

CefRefPtr<CefProcessMessage> MakeReply(const char* name, int token) {
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(name);
  reply->GetArgumentList()->SetInt(0, token);
  return reply;
}

}  // namespace

void ClientHandler::WritePreferencesRequest(const PageRequest& request) {
  std::string text;
  if (!request.ReadString(0, &text))
    return;
  const fs::path file = workDir / kPreferencesFile;
  // A file that is a link is written through: the link stays, its target is
  // replaced.
  fs::path target;
  if (ResolveLinks(file, &target) && ReplaceFile(target, text))
    return;
  const boost::system::error_code error = GetLastErrorCode();
  LOG(ERROR) << "Could not write to " << file.string();
  if (error)
    LOG(ERROR) << error.message();
}

void ClientHandler::ReadPreferencesRequest(const PageRequest& request) {
  int token = 0;
  if (!request.ReadInt(0, &token))
    return;
  const fs::path file = workDir / kPreferencesFile;
  std::string errorText;
  std::string text;
  boost::system::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_not_found) {
    // Only a file that is not there reads as the empty preferences.
    text = "{}";
  } else if (error) {
    errorText = error.message();
  } else if (!ReadWholeFile(file, text)) {
    error = GetLastErrorCode();
    text.clear();
    if (error.value() == ENOENT)
      text = "{}";  // removed since the status was read
    else if (error)
      errorText = error.message();
    else
      errorText = "Could not read " + file.string();
  }
  CefRefPtr<CefProcessMessage> reply =
      MakeReply(process_messages::kReadPreferencesCallback, token);
  reply->GetArgumentList()->SetString(1, errorText);
  reply->GetArgumentList()->SetString(2, text);
  request.Reply(reply);
}

void ClientHandler::GetSystemInfoRequest(const PageRequest& request) {
  int token = 0;
  if (!request.ReadInt(0, &token))
    return;

  CefRefPtr<CefDictionaryValue> os = CefDictionaryValue::Create();
  // The platform's name as the page knows it: the pages were written for
  // the macOS launcher and choose their behaviour by this value.
  os->SetString("name", "osx");
  os->SetString("version", GetOSVersion());
  os->SetString("arch", GetOSArchitecture());
  os->SetString("locale", GetOSLocale());
  os->SetString("workDir", workDir.string());
  if (lockDir)
    os->SetString("lockDir", lockDir->string());
  os->SetString("javaExecutable", javaExecutable.string());

  CefRefPtr<CefDictionaryValue> usage = CefDictionaryValue::Create();
  usage->SetBool("started", analytics->started);
  usage->SetBool("enabled", analytics->enabled);
  usage->SetString("session", analytics->uuid);

  CefRefPtr<CefDictionaryValue> version = CefDictionaryValue::Create();
  version->SetDictionary("launcher", VersionInfo::GetLauncher().Serialize());
  if (boost::optional<VersionInfo> bootstrap = VersionInfo::GetBootstrap())
    version->SetDictionary("bootstrap", bootstrap->Serialize());
  version->SetString("sessionUrl", LauncherSettings::GetSessionServerURL());
  version->SetString("authUrl", LauncherSettings::GetAuthServerURL());
  version->SetString("apiUrl", LauncherSettings::GetApiServerURL());
  version->SetString("metaUrl", LauncherSettings::GetMetaServerURL() + "/tl");
  version->SetBool("debug", false);

  CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
  info->SetDictionary("os", os);
  info->SetDictionary("analytics", usage);
  info->SetDictionary("version", version);
  CefRefPtr<CefProcessMessage> reply =
      MakeReply(process_messages::kSystemInfoCallback, token);
  reply->GetArgumentList()->SetDictionary(1, info);
  request.Reply(reply);
}

void ClientHandler::GetFileInfoRequest(const PageRequest& request) {
  int token = 0;
  std::string text;
  if (!request.ReadInt(0, &token) || !request.ReadString(1, &text))
    return;
  // Errors show only as type "none" or as an empty or unchanged path.
  boost::system::error_code error;
  fs::path path = fs::weakly_canonical(fs::path(text), error);
  if (error)
    path.clear();
  const fs::file_status status = fs::status(path, error);
  const char* type = "unknown";
  if (status.type() == fs::status_error || status.type() == fs::file_not_found)
    type = "none";
  else if (status.type() == fs::directory_file)
    type = "directory";
  else if (status.type() == fs::regular_file)
    type = "file";

  std::string shown = path.string();
  bool locked = false;
  if (lockDir) {
    locked = !IsInside(path, *lockDir);
    if (!locked)
      shown = fs::relative(path, workDir, error).string();
  }

  CefRefPtr<CefDictionaryValue> info = CefDictionaryValue::Create();
  info->SetString("type", type);
  info->SetString("path", shown);
  info->SetBool("locked", locked);
  CefRefPtr<CefProcessMessage> reply =
      MakeReply(process_messages::kFileInfoCallback, token);
  reply->GetArgumentList()->SetDictionary(1, info);
  request.Reply(reply);
}
