// The asset index of a game version: the reference a version description
// carries ("assetIndex") and, once parsed, the contents of the index document
// (asset names with the hash and size of the object holding their content).

#ifndef LAUNCHER_SRC_SHARED_GAME_ASSETINDEX_H_
#define LAUNCHER_SRC_SHARED_GAME_ASSETINDEX_H_

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include "include/cef_values.h"
#include "shared/game/LaunchError.h"

// One stored object: content is kept once per hash, so several asset names
// can share it.
class AssetObject {
 public:
  // `path` is built from the hash: its first two characters, "/", the hash.
  AssetObject(std::string hash,
              boost::filesystem::path name,
              unsigned long long size);

  // 40 hexadecimal digits, as the document gives them.
  const std::string hash;
  // Relative to the assets' objects folder and to the asset-object server.
  const boost::filesystem::path path;
  const unsigned long long size;
  // Every name whose entry carries this hash; the first created the object.
  std::vector<boost::filesystem::path> names;
};

// No lock: Create runs on the UI thread, Parse on the instance's preparation
// thread (the only writer after construction), which reads `objects` after
// it; GetObject runs on the start thread once the instance was reported
// ready.
class AssetIndex {
 public:
  // Never fails. `assetIndex` is the version's "assetIndex" dictionary or
  // null. Types are not tested: a present key of another type reads as 0 or
  // "". `id` must already be a safe single path component: the controller
  // refuses any other before it gets here.
  static std::shared_ptr<AssetIndex> Create(
      std::string id,
      CefRefPtr<CefDictionaryValue> assetIndex);

  // `url` when present (even empty), else the versions server's default
  // location of the document, without TLS.
  std::string GetURL() const;
  // `sha1`, or "" when there is none.
  std::string GetExpectedSHA1() const;
  // "indexes/<id>.json", relative to the assets folder.
  boost::filesystem::path GetFile() const;
  std::string GetName() const;
  // `size`, or 90000 when absent.
  unsigned long long GetIndexSize() const;
  // `totalSize`, or 100000000 when absent.
  unsigned long long GetAssetsSize() const;

  // Reads the document at `assetsDir` / GetFile() and appends its distinct
  // objects to `objects`, visiting names in ascending byte order. Only
  // regular files are read, and opening never blocks. Returns the first
  // failure: CANT_READ_ASSET_INDEX when the file cannot be opened or read,
  // CORRUPT_ASSET_INDEX naming the fault otherwise; what was accepted before
  // a failing entry stays. Never changes or removes the file.
  boost::optional<LaunchError> Parse(const boost::filesystem::path& assetsDir);

  // The first object of `objects` that lists `name` (exact bytes), or null.
  std::shared_ptr<AssetObject> GetObject(const std::string& name) const;

  const std::string id;
  const boost::optional<unsigned long long> size;
  const boost::optional<unsigned long long> totalSize;
  // Present only for a usable hash, in lower case (see VersionText).
  const boost::optional<std::string> sha1;
  const boost::optional<std::string> url;
  // The document's "virtual" value; recorded only.
  bool isVirtual;
  std::vector<std::shared_ptr<AssetObject>> objects;

 private:
  AssetIndex(std::string id,
             boost::optional<unsigned long long> size,
             boost::optional<unsigned long long> totalSize,
             boost::optional<std::string> sha1,
             boost::optional<std::string> url);
};

#endif  // LAUNCHER_SRC_SHARED_GAME_ASSETINDEX_H_
