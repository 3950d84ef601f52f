#include "shared/game/GameFile.h"

#include <utility>

#include "shared/LauncherSettings.h"
#include "shared/game/VersionText.h"

GameFile::GameFile(std::string id,
                   boost::filesystem::path path,
                   boost::optional<unsigned long long> size,
                   boost::optional<std::string> url,
                   boost::optional<std::string> sha1)
    : id(std::move(id)),
      path(std::move(path)),
      size(std::move(size)),
      url(std::move(url)),
      sha1(std::move(sha1)) {}

GameFile::~GameFile() = default;

// static
CefRefPtr<GameFile> GameFile::Create(std::string id,
                                     CefRefPtr<CefDictionaryValue> client) {
  const std::string path = VersionText::VersionFile(id, ".jar");
  boost::optional<unsigned long long> size;
  boost::optional<std::string> url;
  boost::optional<std::string> sha1;
  if (client) {
    // Types are not tested: a wrong type reads as CEF's fallback.
    if (client->HasKey("size")) {
      size = VersionText::SizeFromInt(client->GetInt("size"));
    }
    if (client->HasKey("url"))
      url = client->GetString("url").ToString();
    if (client->HasKey("sha1"))
      sha1 = VersionText::ExpectedSHA1(client->GetString("sha1"), path);
  }
  return new GameFile(std::move(id), path, size, std::move(url),
                      std::move(sha1));
}

std::string GameFile::GetURL() const {
  if (url)
    return *url;
  return LauncherSettings::GetVersionsServerURL() +
         "/Tessaline.Download/versions/" + VersionText::VersionFile(id, ".jar");
}

boost::optional<std::string> GameFile::GetHash() const {
  return sha1;
}

// Unset when Create got a null entry or one without "size".
boost::optional<unsigned long long> GameFile::GetSize() const {
  return size;
}
