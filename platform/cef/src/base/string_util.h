// ASCII helpers for the stand-in's names that compare without regard to
// case: schemes, hosts, MIME types and extensions.

#ifndef CEF_SRC_BASE_STRING_UTIL_H_
#define CEF_SRC_BASE_STRING_UTIL_H_

#include <string>

namespace cef_internal {

// `c` lower-cased when it is an ASCII letter; any other byte unchanged.
inline char ToLowerAsciiChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `s` with ASCII letters lower-cased; other bytes unchanged.
inline std::string ToLowerAscii(const std::string& s) {
  std::string out(s);
  for (char& c : out)
    c = ToLowerAsciiChar(c);
  return out;
}

}  // namespace cef_internal

#endif  // CEF_SRC_BASE_STRING_UTIL_H_
