/*
 * Learns a file's length by seeking to its end, then fills a string of that length in one read.
 */
#include "shared/io/ReadWholeFile.h"

#include <cerrno>
#include <cstdio>
#include <exception>

#include "include/cef_stream.h"

bool ReadWholeFile(const boost::filesystem::path& file, std::string& text) {
  CefRefPtr<CefStreamReader> reader =
      CefStreamReader::CreateForFile(file.string());
  if (!reader || reader->Seek(0, SEEK_END) != 0)
    return false;
  const int64 length = reader->Tell();
  if (length < 0 || reader->Seek(0, SEEK_SET) != 0)
    return false;
  try {
    text.resize(static_cast<size_t>(length));
  } catch (const std::exception&) {  // bad_alloc, length_error
    errno = ENOMEM;
    return false;
  }
  // Cuts `text` to the count Read returned; an empty file skips the read.
  text.resize(length > 0 ? reader->Read(&text[0], 1, text.size()) : 0);
  return true;
}
