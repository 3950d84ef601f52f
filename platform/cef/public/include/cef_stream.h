// Streams: readers and writers over files, memory and custom handlers.

#ifndef CEF_INCLUDE_CEF_STREAM_H_
#define CEF_INCLUDE_CEF_STREAM_H_

#include <cstddef>

#include "include/cef_base.h"
#include "include/internal/cef_types.h"

// Supplies the bytes of a reader made with CefStreamReader::CreateForHandler.
class CefReadHandler : public virtual CefBase {
 public:
  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Eof() = 0;
  virtual bool MayBlock() = 0;
};

class CefStreamReader : public virtual CefBase {
 public:
  // Opens a file for reading. Returns an empty reference when it cannot be
  // opened, leaving errno as the failed open set it.
  // Stand-in: only regular files open; a folder, device or pipe does not.
  static CefRefPtr<CefStreamReader> CreateForFile(const CefString& fileName);
  // Copies `size` bytes of `data`.
  static CefRefPtr<CefStreamReader> CreateForData(void* data, size_t size);
  static CefRefPtr<CefStreamReader> CreateForHandler(
      CefRefPtr<CefReadHandler> handler);

  // Reads up to `n` items of `size` bytes; returns the number of items read.
  virtual size_t Read(void* ptr, size_t size, size_t n) = 0;
  // SEEK_SET, SEEK_CUR or SEEK_END; returns 0 on success.
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Eof() = 0;
  virtual bool MayBlock() = 0;
};

class CefWriteHandler : public virtual CefBase {
 public:
  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

class CefStreamWriter : public virtual CefBase {
 public:
  // Creates or truncates the file; the folder must exist. Returns an empty
  // reference on failure with errno intact. Releasing the last reference
  // closes the file.
  static CefRefPtr<CefStreamWriter> CreateForFile(const CefString& fileName);
  static CefRefPtr<CefStreamWriter> CreateForHandler(
      CefRefPtr<CefWriteHandler> handler);

  // Writes `n` items of `size` bytes; returns the number of items written.
  virtual size_t Write(const void* ptr, size_t size, size_t n) = 0;
  virtual int Seek(int64 offset, int whence) = 0;
  virtual int64 Tell() = 0;
  virtual int Flush() = 0;
  virtual bool MayBlock() = 0;
};

#endif  // CEF_INCLUDE_CEF_STREAM_H_
