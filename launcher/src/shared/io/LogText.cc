/*
 * Shortens over-long strings and paths for logging, and renders paths in boost's quoted form.
 */
#include "shared/io/LogText.h"

#include <sstream>

std::string CutForLog(const std::string& value, size_t limit) {
  if (value.size() <= limit)
    return value;
  // With "abc\xc3\xa9z" and limit 4, value[4] is the continuation byte 0xA9, so end drops to 3 and
  // 3 bytes are reported.
  size_t end = limit;
  // Back to the start of a UTF-8 sequence (continuation bytes are 10xxxxxx).
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
    --end;
  return value.substr(0, end) + " [... " + std::to_string(value.size() - end) +
         " more bytes]";
}

boost::filesystem::path CutForLog(const boost::filesystem::path& value) {
  if (value.native().size() <= kMaxLoggedValueSize)
    return value;
  return boost::filesystem::path(CutForLog(value.native()));
}

std::string Quoted(const boost::filesystem::path& path) {
  std::ostringstream out;
  out << path;
  return out.str();
}
