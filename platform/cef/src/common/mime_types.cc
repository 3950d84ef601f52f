#include "include/internal/cef_mime_types.h"

#include <cstring>
#include <string>

#include "src/base/string_util.h"

namespace {

struct MimeMapping {
  const char* extension;
  const char* mime_type;
};

// Extensions of one MIME type are listed together, the preferred one first.
const MimeMapping kMimeMappings[] = {
    {"html", "text/html"},
    {"htm", "text/html"},
    {"shtml", "text/html"},
    {"xhtml", "application/xhtml+xml"},
    {"xht", "application/xhtml+xml"},
    {"css", "text/css"},
    {"js", "application/javascript"},
    {"mjs", "application/javascript"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"txt", "text/plain"},
    {"text", "text/plain"},
    {"log", "text/plain"},
    {"csv", "text/csv"},
    {"xml", "text/xml"},
    {"xsl", "text/xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"jpe", "image/jpeg"},
    {"jfif", "image/jpeg"},
    {"gif", "image/gif"},
    {"svg", "image/svg+xml"},
    {"svgz", "image/svg+xml"},
    {"ico", "image/x-icon"},
    {"bmp", "image/bmp"},
    {"webp", "image/webp"},
    {"woff", "application/font-woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"eot", "application/vnd.ms-fontobject"},
    {"wasm", "application/wasm"},
    {"pdf", "application/pdf"},
    {"zip", "application/zip"},
    {"gz", "application/gzip"},
    {"tgz", "application/gzip"},
    {"jar", "application/java-archive"},
    {"mp3", "audio/mpeg"},
    {"ogg", "audio/ogg"},
    {"oga", "audio/ogg"},
    {"wav", "audio/wav"},
    {"mp4", "video/mp4"},
    {"m4v", "video/mp4"},
    {"ogv", "video/ogg"},
    {"webm", "video/webm"},
};

}  // namespace

CefString CefGetMimeType(const CefString& extension) {
  std::string lower = cef_internal::ToLowerAscii(extension.ToString());
  for (const MimeMapping& mapping : kMimeMappings) {
    if (lower == mapping.extension)
      return mapping.mime_type;
  }
  return CefString();
}

void CefGetExtensionsForMimeType(const CefString& mime_type,
                                 std::vector<CefString>& extensions) {
  std::string lower = cef_internal::ToLowerAscii(mime_type.ToString());
  for (const MimeMapping& mapping : kMimeMappings) {
    if (lower == mapping.mime_type)
      extensions.push_back(mapping.extension);
  }
}
