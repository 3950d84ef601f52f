// Unicode helpers shared by the strings and the JSON reader and writer.

#ifndef CEF_SRC_BASE_UNICODE_H_
#define CEF_SRC_BASE_UNICODE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace cef_internal {

// Code points JSON text may carry here: no surrogates and no noncharacters
// (U+FDD0..U+FDEF and the last two of every plane).
inline bool IsValidJsonCharacter(uint32_t c) {
  return c < 0xD800 || (c >= 0xE000 && c < 0xFDD0) ||
         (c > 0xFDEF && c <= 0x10FFFF && (c & 0xFFFE) != 0xFFFE);
}

// Decodes the UTF-8 character that starts at s[*pos] (*pos < n). On success
// stores its code point, moves *pos past it and returns true. Otherwise moves
// *pos past the maximal ill-formed subsequence there (at least one byte) and
// returns false: a stray continuation byte, an overlong form, an encoded
// surrogate, a value past U+10FFFF or a sequence cut short.
inline bool DecodeUTF8(const unsigned char* s,
                       size_t n,
                       size_t* pos,
                       uint32_t* code_point) {
  const unsigned char lead = s[*pos];
  ++*pos;
  if (lead < 0x80) {
    *code_point = lead;
    return true;
  }
  int extra;
  uint32_t c;
  // The range of the byte after the lead; every later one is 80..BF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
    if (lead == 0xE0)
      lo = 0xA0;  // no overlong forms
    if (lead == 0xED)
      hi = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
    if (lead == 0xF0)
      lo = 0x90;  // no overlong forms
    if (lead == 0xF4)
      hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return false;
  }
  for (int k = 0; k < extra; ++k) {
    if (*pos >= n || s[*pos] < lo || s[*pos] > hi)
      return false;
    c = (c << 6) | (s[*pos] & 0x3F);
    ++*pos;
    lo = 0x80;
    hi = 0xBF;
  }
  *code_point = c;
  return true;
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

#endif  // CEF_SRC_BASE_UNICODE_H_
