#include "shared/game/VersionText.h"

#include <algorithm>
#include <vector>

#include <boost/algorithm/string/split.hpp>

#include "include/base/cef_logging.h"
#include "shared/io/LogText.h"

namespace VersionText {

bool HasType(const CefRefPtr<CefDictionaryValue>& dict,
             const char* key,
             CefValueType type) {
  return dict->HasKey(key) && dict->GetType(key) == type;
}

bool HasUnsafePathCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would count as below 0x20;
    // as unsigned it is 195.
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte == ':' || byte < 0x20 || byte == 0x7f;
  });
}

bool IsSafePathComponent(const std::string& text) {
  return !text.empty() && text != "." && text != ".." &&
         text.find('/') == std::string::npos && !HasUnsafePathCharacter(text);
}

bool LeavesFolder(const std::string& path) {
  if (path.empty() || path.front() == '/')
    return true;
  std::vector<std::string> parts;
  boost::algorithm::split(parts, path, [](char c) { return c == '/'; });
  return std::find(parts.begin(), parts.end(), "..") != parts.end();
}

std::string VersionFile(const std::string& id, const std::string& extension) {
  return id + "/" + id + extension;
}

unsigned long long SizeFromInt(int value) {
  return static_cast<unsigned long long>(static_cast<long long>(value));
}

bool IsSHA1(const std::string& text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                  (c >= 'A' && c <= 'F');
         });
}

boost::optional<std::string> ExpectedSHA1(const std::string& text,
                                          const std::string& owner) {
  if (!IsSHA1(text)) {
    LOG(WARNING) << "Ignoring unusable SHA-1 '" << CutForLog(text) << "' of "
                 << CutForLog(owner)
                 << " (should be 40 hexadecimal digits); its size decides";
    return boost::none;
  }
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c;
  });
  return lower;
}

}  // namespace VersionText
