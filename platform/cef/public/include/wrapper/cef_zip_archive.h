// The entries of a zip archive, held in memory.

#ifndef CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_
#define CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_

#include <map>
#include <mutex>

#include "include/base/cef_ref_counted.h"
#include "include/cef_base.h"
#include "include/cef_stream.h"

// Entry names are held in lower case and every lookup lower-cases the name
// it is given, so names match without regard to case. All methods may be
// called from any thread; the archive has its own lock, and an entry's bytes
// never change once loaded.
class CefZipArchive : public base::RefCountedThreadSafe<CefZipArchive> {
 public:
  // One entry's bytes.
  class File : public CefBase {
   public:
    virtual const unsigned char* GetData() const = 0;
    virtual size_t GetDataSize() const = 0;
    // A reader over the bytes that keeps this entry alive.
    virtual CefRefPtr<CefStreamReader> GetStreamReader() const = 0;
  };
  typedef std::map<CefString, CefRefPtr<File>> FileMap;

  CefZipArchive();

  // Reads every entry of the archive in `stream`, skipping folders and
  // empty entries. An entry whose name is held already replaces it when
  // `overwriteExisting` is set and is skipped otherwise. Entries that cannot
  // be opened (encrypted ones, see CefZipReader::OpenFile) or that fail to read
  // or to pass their CRC check are left out and logged. Returns the number of
  // entries this call stored: 0 for an empty archive or a stream that is no
  // zip.
  size_t Load(CefRefPtr<CefStreamReader> stream,
              const CefString& password,
              bool overwriteExisting);
  void Clear();
  size_t GetFileCount() const;
  bool HasFile(const CefString& fileName) const;
  // An empty reference when there is no such entry.
  CefRefPtr<File> GetFile(const CefString& fileName) const;
  bool RemoveFile(const CefString& fileName);
  // Copies the entries into `map`; returns their number.
  size_t GetFiles(FileMap& map) const;

 private:
  friend class base::RefCountedThreadSafe<CefZipArchive>;
  ~CefZipArchive();

  mutable std::mutex lock_;
  FileMap contents_;  // guarded by lock_

  CefZipArchive(const CefZipArchive&) = delete;
  CefZipArchive& operator=(const CefZipArchive&) = delete;
};

#endif  // CEF_INCLUDE_WRAPPER_CEF_ZIP_ARCHIVE_H_
