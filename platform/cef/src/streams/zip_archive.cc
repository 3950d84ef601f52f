// CefZipArchive: the entries of an archive read into memory.

#include "include/wrapper/cef_zip_archive.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "include/base/cef_logging.h"
#include "include/cef_zip_reader.h"

namespace {

// Lower-cases ASCII letters; other characters keep their case.
CefString ToLower(const CefString& name) {
  std::string text = name.ToString();
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return CefString(text);
}

// Serves an entry's bytes to a stream reader and keeps the entry alive.
class EntryReadHandler : public CefReadHandler {
 public:
  explicit EntryReadHandler(CefRefPtr<const CefZipArchive::File> file)
      : file_(file) {}

  size_t Read(void* ptr, size_t size, size_t n) override;
  int Seek(int64 offset, int whence) override;
  int64 Tell() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int64>(offset_);
  }
  int Eof() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return offset_ >= file_->GetDataSize();
  }
  bool MayBlock() override { return false; }

 private:
  const CefRefPtr<const CefZipArchive::File> file_;
  std::mutex mutex_;
  size_t offset_ = 0;  // guarded by mutex_
  IMPLEMENT_REFCOUNTING(EntryReadHandler);
};

size_t EntryReadHandler::Read(void* ptr, size_t size, size_t n) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (size == 0)
    return 0;
  size_t items = std::min(n, (file_->GetDataSize() - offset_) / size);
  if (items > 0)
    memcpy(ptr, file_->GetData() + offset_, items * size);
  offset_ += items * size;
  return items;
}

int EntryReadHandler::Seek(int64 offset, int whence) {
  std::lock_guard<std::mutex> lock(mutex_);
  int64 size = static_cast<int64>(file_->GetDataSize());
  int64 base = whence == SEEK_SET   ? 0
               : whence == SEEK_CUR ? static_cast<int64>(offset_)
               : whence == SEEK_END ? size
                                    : -1;
  if (base < 0 || offset < -base || offset > size - base)
    return -1;
  offset_ = static_cast<size_t>(base + offset);
  return 0;
}

class ZipFile : public CefZipArchive::File {
 public:
  explicit ZipFile(std::vector<unsigned char> data) : data_(std::move(data)) {}

  const unsigned char* GetData() const override { return data_.data(); }
  size_t GetDataSize() const override { return data_.size(); }
  CefRefPtr<CefStreamReader> GetStreamReader() const override {
    return CefStreamReader::CreateForHandler(new EntryReadHandler(this));
  }

 private:
  const std::vector<unsigned char> data_;
  IMPLEMENT_REFCOUNTING(ZipFile);
};

// Reads the reader's open entry of `size` bytes; false on a read error or a
// failed CRC check.
bool ReadEntry(CefZipReader* reader,
               size_t size,
               std::vector<unsigned char>* data) {
  data->resize(size);
  size_t offset = 0;
  while (offset < size) {
    int n = reader->ReadFile(data->data() + offset, size - offset);
    if (n <= 0)
      break;
    offset += static_cast<size_t>(n);
  }
  // Reading on to the end lets the CRC check run even when the size lied.
  unsigned char extra;
  bool at_end = offset == size && reader->ReadFile(&extra, 1) == 0;
  bool crc_ok = reader->CloseFile();
  return at_end && crc_ok;
}

}  // namespace

CefZipArchive::CefZipArchive() = default;
CefZipArchive::~CefZipArchive() = default;

size_t CefZipArchive::Load(CefRefPtr<CefStreamReader> stream,
                           const CefString& password,
                           bool overwriteExisting) {
  CefRefPtr<CefZipReader> reader = CefZipReader::Create(stream);
  if (!reader || !reader->MoveToFirstFile())
    return 0;

  std::lock_guard<std::mutex> lock(lock_);
  std::set<CefString> stored;
  do {
    int64 size = reader->GetFileSize();
    if (size <= 0)
      continue;  // folders and empty entries
    CefString name = ToLower(reader->GetFileName());
    if (!overwriteExisting && contents_.count(name))
      continue;
    if (!reader->OpenFile(password)) {
      LOG(WARNING) << "Zip entry " << reader->GetFileName().ToString()
                   << " cannot be opened; left out";
      continue;
    }
    std::vector<unsigned char> data;
    if (!ReadEntry(reader.get(), static_cast<size_t>(size), &data)) {
      LOG(WARNING) << "Zip entry " << reader->GetFileName().ToString()
                   << " is damaged; left out";
      continue;
    }
    contents_[name] = new ZipFile(std::move(data));
    stored.insert(name);
  } while (reader->MoveToNextFile());
  return stored.size();
}

void CefZipArchive::Clear() {
  std::lock_guard<std::mutex> lock(lock_);
  contents_.clear();
}

size_t CefZipArchive::GetFileCount() const {
  std::lock_guard<std::mutex> lock(lock_);
  return contents_.size();
}

bool CefZipArchive::HasFile(const CefString& fileName) const {
  std::lock_guard<std::mutex> lock(lock_);
  return contents_.count(ToLower(fileName)) > 0;
}

CefRefPtr<CefZipArchive::File> CefZipArchive::GetFile(
    const CefString& fileName) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = contents_.find(ToLower(fileName));
  return it == contents_.end() ? nullptr : it->second;
}

bool CefZipArchive::RemoveFile(const CefString& fileName) {
  std::lock_guard<std::mutex> lock(lock_);
  return contents_.erase(ToLower(fileName)) > 0;
}

size_t CefZipArchive::GetFiles(FileMap& map) const {
  std::lock_guard<std::mutex> lock(lock_);
  map = contents_;
  return map.size();
}
