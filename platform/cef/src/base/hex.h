// Hexadecimal digits, for the stand-in's readers and writers of escapes: the
// JSON reader's \u and \x, and the URL code's %XX.

#ifndef CEF_SRC_BASE_HEX_H_
#define CEF_SRC_BASE_HEX_H_

#include <string>

namespace cef_internal {

// 0 to 15 for a hexadecimal digit of either case; -1 for any other byte.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Appends "%XX" for `byte`, with upper-case digits as browsers write them.
inline void AppendPercentEscape(unsigned char byte, std::string* out) {
  static const char kDigits[] = "0123456789ABCDEF";
  *out += '%';
  *out += kDigits[byte >> 4];
  *out += kDigits[byte & 0xf];
}

}  // namespace cef_internal

#endif  // CEF_SRC_BASE_HEX_H_
