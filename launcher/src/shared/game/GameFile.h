// The client jar of a game version: the game itself.

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMEFILE_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMEFILE_H_

#include <string>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_base.h"
#include "include/cef_values.h"

// The version id, the jar's path below the versions folder, and what the
// version description says about the download. Shared through CefRefPtr by
// the client starter and its worker threads; nothing but the count changes
// after construction, so the fields are read without a lock.
class GameFile : public virtual CefBase {
 public:
  GameFile(std::string id,
           boost::filesystem::path path,
           boost::optional<unsigned long long> size,
           boost::optional<std::string> url,
           boost::optional<std::string> sha1);

  // Never fails. `client` is the version's "downloads"."client" dictionary or
  // null. A present key of another type still sets its field, to CEF's
  // fallback (0 or ""). `id` must already be a safe single path component:
  // the controller refuses any other before it gets here.
  static CefRefPtr<GameFile> Create(std::string id,
                                    CefRefPtr<CefDictionaryValue> client);

  // `url` when present (even empty), else the versions server's default
  // location of the jar.
  std::string GetURL() const;
  boost::optional<std::string> GetHash() const;
  boost::optional<unsigned long long> GetSize() const;

  const std::string id;
  // "<id>/<id>.jar".
  const boost::filesystem::path path;
  // Widened with sign from a 32-bit value: a negative size is near 2^64.
  const boost::optional<unsigned long long> size;
  const boost::optional<std::string> url;
  // Present only for a usable hash, in lower case (see VersionText).
  const boost::optional<std::string> sha1;

 private:
  ~GameFile() override;

  IMPLEMENT_REFCOUNTING(GameFile);
};

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMEFILE_H_
