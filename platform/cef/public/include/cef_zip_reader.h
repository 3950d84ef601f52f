// Reading zip archives entry by entry.

#ifndef CEF_INCLUDE_CEF_ZIP_READER_H_
#define CEF_INCLUDE_CEF_ZIP_READER_H_

#include <ctime>

#include "include/cef_base.h"
#include "include/cef_stream.h"

// Reads the entries of a zip archive from a stream. Use one reader on one
// thread at a time; the reader keeps its stream.
class CefZipReader : public virtual CefBase {
 public:
  // Returns an empty reference when the stream holds no zip archive.
  static CefRefPtr<CefZipReader> Create(CefRefPtr<CefStreamReader> stream);

  // Each move closes an open entry first. False when there is no such
  // entry (MoveToFirstFile of an archive without entries, MoveToNextFile
  // after the last one).
  virtual bool MoveToFirstFile() = 0;
  virtual bool MoveToNextFile() = 0;
  virtual bool MoveToFile(const CefString& fileName, bool caseSensitive) = 0;
  // Closes the archive; every later call fails.
  virtual bool Close() = 0;

  // The current entry: its path inside the archive as stored, with "/"
  // separators and no change of case.
  virtual CefString GetFileName() = 0;
  // The uncompressed size; 0 for folders and empty files.
  virtual int64 GetFileSize() = 0;
  virtual time_t GetFileLastModified() = 0;

  // Opens the current entry for reading.
  // Stand-in: encrypted entries cannot be opened with any password (the zip
  // library here has no decryption); a non-empty password for one is logged.
  virtual bool OpenFile(const CefString& password) = 0;
  // False when the entry was read completely and its CRC does not match.
  virtual bool CloseFile() = 0;
  // Returns the number of bytes read, 0 at the end, negative on error.
  virtual int ReadFile(void* buffer, size_t bufferSize) = 0;
  // The position in the entry's uncompressed bytes.
  virtual int64 Tell() = 0;
  virtual bool Eof() = 0;
};

#endif  // CEF_INCLUDE_CEF_ZIP_READER_H_
