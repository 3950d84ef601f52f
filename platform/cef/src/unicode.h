// Unicode helpers shared by the strings and the JSON reader and writer.

#ifndef CEF_SRC_UNICODE_H_
#define CEF_SRC_UNICODE_H_

#include <cstdint>
#include <string>

namespace cef_internal {

// Code points JSON text may carry here: no surrogates and no noncharacters
// (U+FDD0..U+FDEF and the last two of every plane).
inline bool IsValidJsonCharacter(uint32_t c) {
  return c < 0xD800 || (c >= 0xE000 && c < 0xFDD0) ||
         (c > 0xFDEF && c <= 0x10FFFF && (c & 0xFFFE) != 0xFFFE);
}

// Appends the UTF-8 form of a valid code point.
inline void AppendCodePointUTF8(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace cef_internal

#endif  // CEF_SRC_UNICODE_H_
