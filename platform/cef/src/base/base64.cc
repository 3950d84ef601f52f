// CefBase64Encode: RFC 4648 Base64 with padding and no line breaks.

#include <string>

#include "include/cef_parser.h"

// Each full three bytes become four characters, then a tail of one or two bytes is padded; null or
// empty input gives an empty string.
CefString CefBase64Encode(const void* data, size_t data_size) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!data || data_size == 0)
    return CefString();
  // Unsigned, so bytes from 0x80 up do not sign-extend over the group's higher bits.
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  // Exact output length, rounded up to whole groups: 4 bytes give 6 / 3 * 4 = 8.
  out.reserve((data_size + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= data_size; i += 3) {
    uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(kAlphabet[(group >> 6) & 63]);
    out.push_back(kAlphabet[group & 63]);
  }
  // A lone last byte 0x4D gives "TQ=="; two bytes give three characters and one "=".
  if (i < data_size) {
    uint32_t group = bytes[i] << 16;
    if (i + 1 < data_size)
      group |= bytes[i + 1] << 8;
    out.push_back(kAlphabet[(group >> 18) & 63]);
    out.push_back(kAlphabet[(group >> 12) & 63]);
    out.push_back(i + 1 < data_size ? kAlphabet[(group >> 6) & 63] : '=');
    out.push_back('=');
  }
  return CefString(out);
}
