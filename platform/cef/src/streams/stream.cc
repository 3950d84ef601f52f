// Readers and writers over files, memory and caller-supplied handlers.

#include "include/cef_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Closes `fd` without disturbing errno, which tells the caller why the
// stream could not be made.
void CloseKeepingErrno(int fd) {
  int saved = errno;
  close(fd);
  errno = saved;
}

// Wraps an open descriptor in a FILE; null (errno set, `fd` closed) on
// failure.
FILE* OpenStream(int fd, const char* mode) {
  FILE* file = fdopen(fd, mode);
  if (!file)
    CloseKeepingErrno(fd);
  return file;
}

class FileReader : public CefStreamReader {
 public:
  explicit FileReader(FILE* file) : file_(file) {}
  ~FileReader() override { fclose(file_); }

  size_t Read(void* ptr, size_t size, size_t n) override {
    return fread(ptr, size, n, file_);
  }
  int Seek(int64 offset, int whence) override {
    return fseeko(file_, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
  }
  int64 Tell() override { return ftello(file_); }
  int Eof() override { return feof(file_); }
  bool MayBlock() override { return true; }

 private:
  FILE* const file_;
  IMPLEMENT_REFCOUNTING(FileReader);
};

class FileWriter : public CefStreamWriter {
 public:
  explicit FileWriter(FILE* file) : file_(file) {}
  ~FileWriter() override { fclose(file_); }

  size_t Write(const void* ptr, size_t size, size_t n) override {
    return fwrite(ptr, size, n, file_);
  }
  int Seek(int64 offset, int whence) override {
    return fseeko(file_, static_cast<off_t>(offset), whence) == 0 ? 0 : -1;
  }
  int64 Tell() override { return ftello(file_); }
  int Flush() override { return fflush(file_); }
  bool MayBlock() override { return true; }

 private:
  FILE* const file_;
  IMPLEMENT_REFCOUNTING(FileWriter);
};

// A reader over a private copy of some bytes. Reads hand out whole items
// only, so no byte is consumed without being returned.
class DataReader : public CefStreamReader {
 public:
  DataReader(const void* data, size_t size)
      : data_(static_cast<const char*>(data),
              static_cast<const char*>(data) + size) {}

  size_t Read(void* ptr, size_t size, size_t n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size == 0)
      return 0;
    size_t items = std::min(n, (data_.size() - offset_) / size);
    if (items > 0)
      memcpy(ptr, data_.data() + offset_, items * size);
    offset_ += items * size;
    return items;
  }
  int Seek(int64 offset, int whence) override {
    std::lock_guard<std::mutex> lock(mutex_);
    int64 base = 0;
    switch (whence) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        base = static_cast<int64>(offset_);
        break;
      case SEEK_END:
        base = static_cast<int64>(data_.size());
        break;
      default:
        return -1;
    }
    if (offset > std::numeric_limits<int64>::max() - base)
      return -1;
    int64 target = base + offset;
    if (target < 0 || target > static_cast<int64>(data_.size()))
      return -1;
    offset_ = static_cast<size_t>(target);
    return 0;
  }
  int64 Tell() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int64>(offset_);
  }
  int Eof() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return offset_ >= data_.size();
  }
  bool MayBlock() override { return false; }

 private:
  std::mutex mutex_;
  const std::vector<char> data_;
  size_t offset_ = 0;  // guarded by mutex_
  IMPLEMENT_REFCOUNTING(DataReader);
};

class HandlerReader : public CefStreamReader {
 public:
  explicit HandlerReader(CefRefPtr<CefReadHandler> handler)
      : handler_(handler) {}

  size_t Read(void* ptr, size_t size, size_t n) override {
    return handler_->Read(ptr, size, n);
  }
  int Seek(int64 offset, int whence) override {
    return handler_->Seek(offset, whence);
  }
  int64 Tell() override { return handler_->Tell(); }
  int Eof() override { return handler_->Eof(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  const CefRefPtr<CefReadHandler> handler_;
  IMPLEMENT_REFCOUNTING(HandlerReader);
};

class HandlerWriter : public CefStreamWriter {
 public:
  explicit HandlerWriter(CefRefPtr<CefWriteHandler> handler)
      : handler_(handler) {}

  size_t Write(const void* ptr, size_t size, size_t n) override {
    return handler_->Write(ptr, size, n);
  }
  int Seek(int64 offset, int whence) override {
    return handler_->Seek(offset, whence);
  }
  int64 Tell() override { return handler_->Tell(); }
  int Flush() override { return handler_->Flush(); }
  bool MayBlock() override { return handler_->MayBlock(); }

 private:
  const CefRefPtr<CefWriteHandler> handler_;
  IMPLEMENT_REFCOUNTING(HandlerWriter);
};

}  // namespace

// static
CefRefPtr<CefStreamReader> CefStreamReader::CreateForFile(
    const CefString& fileName) {
  std::string path = fileName.ToString();
  // O_NONBLOCK so that a FIFO without a writer cannot hang the open; it has
  // no effect on the regular files that are accepted.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return nullptr;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  FILE* file = OpenStream(fd, "rb");
  if (!file)
    return nullptr;
  return new FileReader(file);
}

// static
CefRefPtr<CefStreamReader> CefStreamReader::CreateForData(void* data,
                                                          size_t size) {
  if (!data && size > 0)
    return nullptr;
  return new DataReader(data, size);
}

// static
CefRefPtr<CefStreamReader> CefStreamReader::CreateForHandler(
    CefRefPtr<CefReadHandler> handler) {
  if (!handler)
    return nullptr;
  return new HandlerReader(handler);
}

// static
CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForFile(
    const CefString& fileName) {
  std::string path = fileName.ToString();
  // As fopen "wb" does, but without blocking on a FIFO that has no reader.
  int fd = open(path.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0)
    return nullptr;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return nullptr;
  }
  FILE* file = OpenStream(fd, "wb");
  if (!file)
    return nullptr;
  return new FileWriter(file);
}

// static
CefRefPtr<CefStreamWriter> CefStreamWriter::CreateForHandler(
    CefRefPtr<CefWriteHandler> handler) {
  if (!handler)
    return nullptr;
  return new HandlerWriter(handler);
}
