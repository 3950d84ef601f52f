/*
 * Converts text between UTF-8 and UTF-16 and implements CefString, which either owns its text or
 * reads and writes a cef_string_t supplied by the caller. Assign picks the destination for new
 * text, and c_str and length make the same choice for reading, so comparison and conversion work
 * on both kinds. The cef_string_t functions keep each heap buffer together with the function that
 * frees it.
 */
#include "include/internal/cef_string.h"

#include <cstdlib>
#include <cstring>

#include "src/base/unicode.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsValidCodepoint(char32_t c) {
  return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF);
}

void AppendUTF16(char32_t c, std::u16string* out) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give 0xD83D and the lower ten, 0x200,
    // give 0xDE00.
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Stored as dtor by cef_string_set; delete[] has to match the new[] there.
void FreeBuffer(char16* str) {
  delete[] str;
}

}  // namespace

namespace cef_internal {

// Decodes UTF-8; each maximal ill-formed subsequence becomes one U+FFFD.
std::u16string UTF8ToUTF16(const std::string& utf8) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  // ASCII, most text, is widened unit by unit; the decoder takes over at
  // the first other byte.
  size_t i = 0;
  while (i < n && s[i] < 0x80)
    ++i;
  std::u16string out(s, s + i);
  if (i == n)
    return out;
  // Enough for the whole result: no UTF-8 sequence yields more UTF-16 units than it has bytes
  // (four bytes give two units, an ill-formed run of one or more gives one).
  out.reserve(n);
  while (i < n) {
    uint32_t c;
    // DecodeUTF8 moves i forward even when it fails, so the loop ends on any input, and c is read
    // only after a success.
    AppendUTF16(DecodeUTF8(s, n, &i, &c) ? c : kReplacement, &out);
  }
  return out;
}

// Encodes UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string UTF16ToUTF8(const char16* data, size_t length) {
  size_t i = 0;
  while (i < length && data[i] < 0x80)
    ++i;
  std::string out(data, data + i);
  if (i == length)
    return out;
  // Only a first estimate, as one unit can need up to three bytes; the string grows when it must.
  out.reserve(length);
  for (; i < length; ++i) {
    char32_t c = data[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && data[i + 1] >= 0xDC00 &&
        data[i + 1] <= 0xDFFF) {
      // The reverse of AppendUTF16: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which is
      // U+1F600. The extra ++i skips the low half.
      c = 0x10000 + ((c - 0xD800) << 10) + (data[i + 1] - 0xDC00);
      ++i;
    } else if (!IsValidCodepoint(c)) {
      c = kReplacement;
    }
    cef_internal::AppendCodePointUTF8(c, &out);
  }
  return out;
}

}  // namespace cef_internal

// A buffer without a dtor is dropped, not freed. The fields are reset so that a second clear finds
// nothing to release.
void cef_string_clear(cef_string_t* str) {
  if (str->str && str->dtor)
    str->dtor(str->str);
  str->str = nullptr;
  str->length = 0;
  str->dtor = nullptr;
}

// The old buffer is released before src is read, so src must not point into it. With src_len 0,
// src may be null, and the result is an allocated empty string.
int cef_string_set(const char16* src, size_t src_len, cef_string_t* output) {
  cef_string_clear(output);
  char16* copy = new char16[src_len + 1];
  if (src_len)
    std::memcpy(copy, src, src_len * sizeof(char16));
  copy[src_len] = 0;
  output->str = copy;
  output->length = src_len;
  output->dtor = &FreeBuffer;
  return 1;
}

CefString::CefString(const CefString& str) {
  Assign(str.c_str(), str.length());
}
CefString::CefString(const std::string& src)
    : own_(cef_internal::UTF8ToUTF16(src)) {}
CefString::CefString(const char* src)
    : own_(src ? cef_internal::UTF8ToUTF16(src) : std::u16string()) {}
CefString::CefString(const std::u16string& src) {
  Assign(src.data(), src.size());
}
CefString::CefString(const char16* src) {
  if (src)
    Assign(src, std::char_traits<char16>::length(src));
}
// Keeps the pointer only: the struct must stay alive for as long as this string is used.
CefString::CefString(cef_string_t* str) : external_(str) {}

CefString& CefString::operator=(const CefString& str) {
  if (this != &str) {
    // Two CefStrings can wrap the same cef_string_t. Assigning straight from str would then free
    // the buffer being copied, so the text is copied out first.
    std::u16string copy = str.ToString16();
    Assign(copy.data(), copy.size());
  }
  return *this;
}
CefString& CefString::operator=(const std::string& str) {
  FromString(str);
  return *this;
}
CefString& CefString::operator=(const char* str) {
  FromString(str ? std::string(str) : std::string());
  return *this;
}
CefString& CefString::operator=(const std::u16string& str) {
  FromString16(str);
  return *this;
}

void CefString::Assign(const char16* data, size_t length) {
  if (external_)
    cef_string_set(data, length, external_);
  else
    own_.assign(data, length);
}

const char16* CefString::c_str() const {
  // A cleared struct has a null str; callers get an empty string instead, never null.
  if (external_)
    return external_->str ? external_->str : u"";
  return own_.c_str();
}

size_t CefString::length() const {
  return external_ ? external_->length : own_.size();
}

int CefString::compare(const CefString& str) const {
  // The views carry explicit lengths, so embedded zeros are compared too; the order is by UTF-16
  // unit.
  std::u16string_view a(c_str(), length());
  std::u16string_view b(str.c_str(), str.length());
  return a.compare(b);
}

void CefString::clear() {
  if (external_)
    cef_string_clear(external_);
  else
    own_.clear();
}

std::string CefString::ToString() const {
  return cef_internal::UTF16ToUTF8(c_str(), length());
}

std::u16string CefString::ToString16() const {
  return std::u16string(c_str(), length());
}

bool CefString::FromString(const std::string& str) {
  std::u16string converted = cef_internal::UTF8ToUTF16(str);
  Assign(converted.data(), converted.size());
  return true;
}

bool CefString::FromString16(const std::u16string& str) {
  Assign(str.data(), str.size());
  return true;
}

bool CefString::FromASCII(const char* str) {
  std::u16string converted;
  // The cast stops sign extension where char is signed: byte 0xE9 becomes 0x00E9, not 0xFFE9. A
  // null str gives an empty string.
  for (const char* p = str; p && *p; ++p)
    converted.push_back(static_cast<unsigned char>(*p));
  Assign(converted.data(), converted.size());
  return true;
}
