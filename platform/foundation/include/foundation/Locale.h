// The user's current locale identifier, language and region as "en_US".

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_LOCALE_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_LOCALE_H_

#include <string>

namespace foundation {

// The identifier used when the environment names no real locale ("C",
// "POSIX", unset or unusable): the default that a fresh account has.
extern const char kDefaultLocaleIdentifier[];  // "en_US"

// The locale that messages are shown in: the first non-empty value of
// LC_ALL, LC_MESSAGES and LANG (POSIX precedence), made an identifier by
// localeIdentifierFromPosix.
std::string currentLocaleIdentifier();

// "de_DE.UTF-8@euro" gives "de_DE": the encoding and the modifier are
// dropped. "C", "POSIX" (with or without an encoding), an empty value and
// anything that is not letters, digits and "_" (for example a path, which
// glibc accepts as a locale) give kDefaultLocaleIdentifier.
std::string localeIdentifierFromPosix(const std::string& value);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_LOCALE_H_
