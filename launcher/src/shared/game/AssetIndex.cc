/*
 * Turns a version's asset index reference into a download location and expected sizes, then reads
 * the downloaded document into a list of stored objects. Create takes the optional fields from the
 * dictionary, and the getters supply defaults for those that are absent. Parse reads the file
 * named by GetFile, checks the document from the top down and groups names by hash, stopping at
 * the first fault. GetObject searches the list that Parse filled.
 */
#include "shared/game/AssetIndex.h"

#include <unordered_map>
#include <utility>

#include "include/cef_parser.h"
#include "shared/LauncherSettings.h"
#include "shared/game/VersionText.h"
#include "shared/io/ReadWholeFile.h"

namespace {

// Absence and a wrong type differ here: a missing key gives none, so the getters use their
// defaults, while a present key of another type goes through GetInt as 0 and counts as a known
// size.
boost::optional<unsigned long long> ReadSize(
    const CefRefPtr<CefDictionaryValue>& dict,
    const char* key) {
  if (!dict->HasKey(key))
    return boost::none;
  return VersionText::SizeFromInt(dict->GetInt(key));
}

boost::optional<std::string> ReadText(const CefRefPtr<CefDictionaryValue>& dict,
                                      const char* key) {
  if (!dict->HasKey(key))
    return boost::none;
  return dict->GetString(key).ToString();
}

LaunchError Corrupt(const boost::filesystem::path& file, std::string details) {
  return LaunchError(LaunchErrors::CORRUPT_ASSET_INDEX)
      .WithFile(file)
      .WithDetails(std::move(details));
}

}  // namespace

// `path` reads the member through `this->hash`, since the parameter has already been moved from.
// This relies on `hash` being declared before `path` in the class, because members are initialized
// in declaration order.
AssetObject::AssetObject(std::string hash,
                         boost::filesystem::path name,
                         unsigned long long size)
    : hash(std::move(hash)),
      path(this->hash.substr(0, 2) + "/" + this->hash),
      size(size),
      names{std::move(name)} {}

AssetIndex::AssetIndex(std::string id,
                       boost::optional<unsigned long long> size,
                       boost::optional<unsigned long long> totalSize,
                       boost::optional<std::string> sha1,
                       boost::optional<std::string> url)
    : id(std::move(id)),
      size(std::move(size)),
      totalSize(std::move(totalSize)),
      sha1(std::move(sha1)),
      url(std::move(url)),
      isVirtual(false) {}

// static
std::shared_ptr<AssetIndex> AssetIndex::Create(
    std::string id,
    CefRefPtr<CefDictionaryValue> assetIndex) {
  boost::optional<unsigned long long> size, totalSize;
  boost::optional<std::string> url, sha1;
  if (assetIndex) {
    size = ReadSize(assetIndex, "size");
    totalSize = ReadSize(assetIndex, "totalSize");
    url = ReadText(assetIndex, "url");
    // An unusable hash leaves `sha1` empty, the same as a missing key, so GetExpectedSHA1 returns
    // "" for both.
    if (boost::optional<std::string> text = ReadText(assetIndex, "sha1"))
      sha1 = VersionText::ExpectedSHA1(*text, "indexes/" + id + ".json");
  }
  // `id` may be moved only here, after the "sha1" step has used it. The constructor is private,
  // which is why std::make_shared cannot be used.
  return std::shared_ptr<AssetIndex>(new AssetIndex(
      std::move(id), size, totalSize, std::move(sha1), std::move(url)));
}

std::string AssetIndex::GetURL() const {
  // Presence decides, not content: a "url" of "" is returned as it is and does not select the
  // default location.
  if (url)
    return *url;
  return LauncherSettings::GetVersionsServerURLWithoutTLS() +
         "/Tessaline.Download/indexes/" + id + ".json";
}

std::string AssetIndex::GetExpectedSHA1() const {
  return sha1.value_or(std::string());
}

boost::filesystem::path AssetIndex::GetFile() const {
  return "indexes/" + id + ".json";
}

std::string AssetIndex::GetName() const {
  return id;
}

unsigned long long AssetIndex::GetIndexSize() const {
  // The fallback covers only a missing size; a size that was read as 0 is returned as 0.
  return size.value_or(90000);
}

unsigned long long AssetIndex::GetAssetsSize() const {
  return totalSize.value_or(100000000);
}

boost::optional<LaunchError> AssetIndex::Parse(
    const boost::filesystem::path& assetsDir) {
  const boost::filesystem::path file = assetsDir / GetFile();
  std::string text;
  if (!ReadWholeFile(file, text))
    return LaunchError(LaunchErrors::CANT_READ_ASSET_INDEX).WithFile(file);

  cef_json_parser_error_t code = JSON_NO_ERROR;
  CefString message;
  // Keeps the document alive while references into it are read.
  CefRefPtr<CefValue> document =
      CefParseJSONAndReturnError(text, JSON_PARSER_RFC, code, message);
  if (!document) {
    return Corrupt(file, "Error " + std::to_string(static_cast<int>(code)) +
                             ": " + message.ToString());
  }
  if (document->GetType() != VTYPE_DICTIONARY)
    return Corrupt(file, "Invalid top-level type (should be object)");
  CefRefPtr<CefDictionaryValue> top = document->GetDictionary();
  // "objects" is checked before "virtual", so a document with both at fault reports "objects".
  if (!top->HasKey("objects") || top->GetType("objects") != VTYPE_DICTIONARY)
    return Corrupt(file, "Missing or invalid 'objects' key");
  CefRefPtr<CefDictionaryValue> entries = top->GetDictionary("objects");
  CefDictionaryValue::KeyList names;
  entries->GetKeys(names);

  if (top->HasKey("virtual")) {
    if (top->GetType("virtual") != VTYPE_BOOL)
      return Corrupt(file, "Invalid 'virtual' key");
    // Recorded before any entry is visited, so it stays set even when a later entry makes the
    // parse fail.
    isVirtual = top->GetBool("virtual");
  }

  // Objects by hash, for this one call.
  std::unordered_map<std::string, std::shared_ptr<AssetObject>> byHash;
  for (const CefString& key : names) {
    const std::string name = key.ToString();
    if (entries->GetType(key) != VTYPE_DICTIONARY)
      return Corrupt(file, "Invalid 'objects'->'" + name + "' type");
    CefRefPtr<CefDictionaryValue> entry = entries->GetDictionary(key);
    // GetType on a missing key does not give VTYPE_STRING, so absent and mistyped hashes both
    // become "" and fail the one test below.
    const std::string hash = entry->GetType("hash") == VTYPE_STRING
                                 ? entry->GetString("hash").ToString()
                                 : std::string();
    if (!VersionText::IsSHA1(hash)) {
      return Corrupt(
          file, "Missing or invalid 'objects'->'" + name + "'->'hash' key");
    }
    // Only a JSON integer that fits an int passes: 1.0 and 2147483648 are both refused.
    if (entry->GetType("size") != VTYPE_INT) {
      return Corrupt(
          file, "Missing or invalid 'objects'->'" + name + "'->'size' key");
    }
    // operator[] inserts a null pointer for a new hash, and the reference lets the code below fill
    // that slot without a second lookup. The key is the hash's exact text, so hashes that differ
    // only in letter case make separate objects.
    std::shared_ptr<AssetObject>& object = byHash[hash];
    if (object) {
      // A later name of known content: its size is checked, not used.
      object->names.push_back(name);
      continue;
    }
    object = std::make_shared<AssetObject>(
        hash, name, VersionText::SizeFromInt(entry->GetInt("size")));
    // `byHash` and `objects` share the object, so names appended later through the map appear in
    // the list too.
    objects.push_back(object);
  }
  return boost::none;
}

std::shared_ptr<AssetObject> AssetIndex::GetObject(
    const std::string& name) const {
  // A linear search over every name, so its cost grows with the size of the index. Comparing
  // strings rather than paths keeps the match byte for byte.
  for (const std::shared_ptr<AssetObject>& object : objects) {
    for (const boost::filesystem::path& candidate : object->names) {
      if (candidate.string() == name)
        return object;
    }
  }
  return nullptr;
}
