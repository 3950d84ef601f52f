// CefZipReader over minizip, reading the archive through minizip's I/O
// callbacks from a CefStreamReader.

#include "include/cef_zip_reader.h"

#include <unzip.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "include/base/cef_logging.h"

namespace {

// minizip's I/O callbacks. The opaque value is the stream; the archive is
// opened once, so the "file" handle is the stream as well.
voidpf ZCALLBACK StreamOpen(voidpf opaque, const void*, int mode) {
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
    return nullptr;
  return opaque;
}

uLong ZCALLBACK StreamRead(voidpf, voidpf stream, void* buf, uLong size) {
  return static_cast<uLong>(
      static_cast<CefStreamReader*>(stream)->Read(buf, 1, size));
}

uLong ZCALLBACK StreamWrite(voidpf, voidpf, const void*, uLong) {
  return 0;
}

ZPOS64_T ZCALLBACK StreamTell(voidpf, voidpf stream) {
  int64 position = static_cast<CefStreamReader*>(stream)->Tell();
  return position < 0 ? static_cast<ZPOS64_T>(-1)
                      : static_cast<ZPOS64_T>(position);
}

long ZCALLBACK StreamSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  int whence;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      whence = SEEK_SET;
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      whence = SEEK_CUR;
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  return static_cast<CefStreamReader*>(stream)->Seek(static_cast<int64>(offset),
                                                     whence) == 0
             ? 0
             : -1;
}

int ZCALLBACK StreamClose(voidpf, voidpf) {
  return 0;
}

int ZCALLBACK StreamError(voidpf, voidpf) {
  return 0;
}

time_t DosTimeToTime(const tm_unz& date) {
  struct tm t = {};
  t.tm_year = static_cast<int>(date.tm_year) - 1900;
  t.tm_mon = static_cast<int>(date.tm_mon);
  t.tm_mday = static_cast<int>(date.tm_mday);
  t.tm_hour = static_cast<int>(date.tm_hour);
  t.tm_min = static_cast<int>(date.tm_min);
  t.tm_sec = static_cast<int>(date.tm_sec);
  t.tm_isdst = -1;
  // Zip times carry no zone; they are local time, as zip tools write them.
  return mktime(&t);
}

class ZipReader : public CefZipReader {
 public:
  explicit ZipReader(CefRefPtr<CefStreamReader> stream) : stream_(stream) {}
  ~ZipReader() override { Close(); }

  bool Open() {
    zlib_filefunc64_def functions = {};
    functions.zopen64_file = StreamOpen;
    functions.zread_file = StreamRead;
    functions.zwrite_file = StreamWrite;
    functions.ztell64_file = StreamTell;
    functions.zseek64_file = StreamSeek;
    functions.zclose_file = StreamClose;
    functions.zerror_file = StreamError;
    functions.opaque = stream_.get();
    // minizip wants a name; the stream stands in for it.
    zip_ = unzOpen2_64("stream", &functions);
    return zip_ != nullptr;
  }

  // CefZipReader methods:
  bool MoveToFirstFile() override {
    if (!PrepareToMove())
      return false;
    unz_global_info64 info;
    if (unzGetGlobalInfo64(zip_, &info) != UNZ_OK || info.number_entry == 0)
      return false;
    return UpdateCurrent(unzGoToFirstFile(zip_));
  }
  bool MoveToNextFile() override {
    if (!PrepareToMove() || !has_current_)
      return false;
    return UpdateCurrent(unzGoToNextFile(zip_));
  }
  bool MoveToFile(const CefString& fileName, bool caseSensitive) override {
    if (!PrepareToMove())
      return false;
    std::string name = fileName.ToString();
    // minizip: 1 compares with case, 2 without.
    return UpdateCurrent(
        unzLocateFile(zip_, name.c_str(), caseSensitive ? 1 : 2));
  }
  bool Close() override {
    if (!zip_)
      return false;
    if (file_open_)
      CloseFile();
    bool closed = unzClose(zip_) == UNZ_OK;
    zip_ = nullptr;
    has_current_ = false;
    return closed;
  }

  CefString GetFileName() override {
    return has_current_ ? CefString(name_) : CefString();
  }
  int64 GetFileSize() override {
    return has_current_ ? static_cast<int64>(info_.uncompressed_size) : 0;
  }
  time_t GetFileLastModified() override {
    return has_current_ ? DosTimeToTime(info_.tmu_date) : 0;
  }

  bool OpenFile(const CefString& password) override {
    if (!zip_ || !has_current_ || file_open_)
      return false;
    if ((info_.flag & 1) != 0) {
      // The system's minizip is built without decryption (it refuses every
      // password), so an encrypted entry cannot be opened at all.
      if (!password.empty()) {
        LOG(WARNING) << "Encrypted zip entry " << name_
                     << " cannot be opened: decryption is not supported";
      }
      return false;
    }
    file_open_ = unzOpenCurrentFile(zip_) == UNZ_OK;
    return file_open_;
  }
  bool CloseFile() override {
    if (!file_open_)
      return false;
    file_open_ = false;
    return unzCloseCurrentFile(zip_) == UNZ_OK;
  }
  int ReadFile(void* buffer, size_t bufferSize) override {
    if (!file_open_)
      return -1;
    // minizip reads at most an unsigned int at a time.
    unsigned int n = bufferSize > 0x7fffffff
                         ? 0x7fffffffu
                         : static_cast<unsigned int>(bufferSize);
    return unzReadCurrentFile(zip_, buffer, n);
  }
  int64 Tell() override {
    return file_open_ ? static_cast<int64>(unztell64(zip_)) : -1;
  }
  bool Eof() override { return file_open_ && unzeof(zip_) == 1; }

 private:
  bool PrepareToMove() {
    if (!zip_)
      return false;
    if (file_open_)
      CloseFile();
    return true;
  }

  // Reads the entry that a move landed on.
  bool UpdateCurrent(int move_result) {
    has_current_ = false;
    if (move_result != UNZ_OK)
      return false;
    if (unzGetCurrentFileInfo64(zip_, &info_, nullptr, 0, nullptr, 0, nullptr,
                                0) != UNZ_OK) {
      return false;
    }
    std::vector<char> name(info_.size_filename + 1);
    if (unzGetCurrentFileInfo64(zip_, &info_, name.data(), name.size(), nullptr,
                                0, nullptr, 0) != UNZ_OK) {
      return false;
    }
    name_.assign(name.data(), info_.size_filename);
    has_current_ = true;
    return true;
  }

  CefRefPtr<CefStreamReader> stream_;
  unzFile zip_ = nullptr;
  bool has_current_ = false;
  bool file_open_ = false;
  unz_file_info64 info_ = {};
  std::string name_;

  IMPLEMENT_REFCOUNTING(ZipReader);
};

}  // namespace

// static
CefRefPtr<CefZipReader> CefZipReader::Create(
    CefRefPtr<CefStreamReader> stream) {
  if (!stream)
    return nullptr;
  CefRefPtr<ZipReader> reader = new ZipReader(stream);
  if (!reader->Open())
    return nullptr;
  return reader.get();
}
