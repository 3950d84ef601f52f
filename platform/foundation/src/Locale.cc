/*
 * Derives a locale identifier from the POSIX locale variables, with a fixed default for unusable
 * values.
 */
#include "foundation/Locale.h"

#include <cctype>
#include <cstdlib>

namespace foundation {

const char kDefaultLocaleIdentifier[] = "en_US";

std::string localeIdentifierFromPosix(const std::string& value) {
  // Cuts the encoding and modifier: "de_DE.UTF-8@euro" becomes "de_DE".
  std::string identifier = value.substr(0, value.find_first_of(".@"));
  if (identifier.empty() || identifier == "C" || identifier == "POSIX")
    return kDefaultLocaleIdentifier;
  // A language of letters first, then letters, digits and "_" only.
  if (!std::isalpha(static_cast<unsigned char>(identifier[0])))
    return kDefaultLocaleIdentifier;
  for (char c : identifier) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
      return kDefaultLocaleIdentifier;
  }
  return identifier;
}

std::string currentLocaleIdentifier() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is not empty decides, even if its value only yields the default;
    // later ones are not consulted.
    if (value && *value)
      return localeIdentifierFromPosix(value);
  }
  return kDefaultLocaleIdentifier;
}

}  // namespace foundation
