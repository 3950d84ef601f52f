// CefString: CEF's string type, stored as UTF-16 as on macOS builds of CEF.
// Text taken from or given back as std::string is UTF-8; invalid UTF-8 and
// lone surrogates become U+FFFD on conversion.

#ifndef CEF_INCLUDE_INTERNAL_CEF_STRING_H_
#define CEF_INCLUDE_INTERNAL_CEF_STRING_H_

#include <cstddef>
#include <string>

typedef char16_t char16;

// The C form of a CEF string. `dtor` frees `str` and may be null when the
// memory is not owned.
typedef struct _cef_string_utf16_t {
  char16* str;
  size_t length;
  void (*dtor)(char16* str);
} cef_string_utf16_t;
typedef cef_string_utf16_t cef_string_t;

// Releases the memory of a C string and empties it.
void cef_string_clear(cef_string_t* str);
// Replaces the C string's contents with a copy of `src`.
int cef_string_set(const char16* src, size_t src_len, cef_string_t* output);

class CefString {
 public:
  typedef char16 char_type;
  typedef cef_string_t struct_type;

  CefString() = default;
  CefString(const CefString& str);
  CefString(const std::string& src);
  CefString(const char* src);
  CefString(const std::u16string& src);
  CefString(const char16* src);
  // Wraps a C string (for example a field of CefSettings) so that assigning
  // to this object writes through to it. The C string must outlive it.
  explicit CefString(cef_string_t* str);
  ~CefString() = default;

  CefString& operator=(const CefString& str);
  CefString& operator=(const std::string& str);
  CefString& operator=(const char* str);
  CefString& operator=(const std::u16string& str);

  const char16* c_str() const;
  size_t length() const;
  size_t size() const { return length(); }
  bool empty() const { return length() == 0; }
  int compare(const CefString& str) const;
  void clear();

  std::string ToString() const;
  std::u16string ToString16() const;
  operator std::string() const { return ToString(); }
  operator std::u16string() const { return ToString16(); }

  bool FromString(const std::string& str);
  bool FromString16(const std::u16string& str);
  bool FromASCII(const char* str);

  // The wrapped C string, or null when this object owns its own text.
  cef_string_t* GetWritableStruct() { return external_; }

 private:
  void Assign(const char16* data, size_t length);

  std::u16string own_;
  cef_string_t* external_ = nullptr;
};

inline bool operator==(const CefString& a, const CefString& b) {
  return a.compare(b) == 0;
}
inline bool operator!=(const CefString& a, const CefString& b) {
  return a.compare(b) != 0;
}
inline bool operator<(const CefString& a, const CefString& b) {
  return a.compare(b) < 0;
}
inline bool operator<=(const CefString& a, const CefString& b) {
  return a.compare(b) <= 0;
}
inline bool operator>(const CefString& a, const CefString& b) {
  return a.compare(b) > 0;
}
inline bool operator>=(const CefString& a, const CefString& b) {
  return a.compare(b) >= 0;
}
inline bool operator==(const CefString& a, const char* b) {
  return a == CefString(b);
}
inline bool operator!=(const CefString& a, const char* b) {
  return !(a == b);
}
inline bool operator==(const CefString& a, const std::string& b) {
  return a == CefString(b);
}
inline bool operator!=(const CefString& a, const std::string& b) {
  return !(a == b);
}

// UTF conversions used by CefString and by the rest of the stand-in.
namespace cef_internal {
std::u16string UTF8ToUTF16(const std::string& utf8);
std::string UTF16ToUTF8(const char16* data, size_t length);
}  // namespace cef_internal

#endif  // CEF_INCLUDE_INTERNAL_CEF_STRING_H_
