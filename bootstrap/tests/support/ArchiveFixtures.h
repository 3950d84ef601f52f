// Generated archives for the unpackers' tests: zip archives with any entry
// names (minizip's writer) and ".lzma" files (the LZMA SDK's encoder).

#ifndef BOOTSTRAP_TESTS_SUPPORT_ARCHIVEFIXTURES_H_
#define BOOTSTRAP_TESTS_SUPPORT_ARCHIVEFIXTURES_H_

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <lzma/LzmaEnc.h>
#include <zip.h>

namespace testing_support {

// Entries in the given order; a name ending in "/" is a folder entry.
inline bool writeZip(
    const std::string& path,
    const std::vector<std::pair<std::string, std::string>>& entries) {
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  if (!zip)
    return false;
  bool ok = true;
  for (const auto& [name, content] : entries) {
    zip_fileinfo info = {};
    ok = ok &&
         zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0,
                             nullptr, Z_DEFLATED,
                             Z_DEFAULT_COMPRESSION) == ZIP_OK &&
         zipWriteInFileInZip(zip, content.data(),
                             static_cast<unsigned>(content.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

inline void* lzmaTestAlloc(void*, size_t size) {
  return std::malloc(size);
}
inline void lzmaTestFree(void*, void* address) {
  std::free(address);
}

// A ".lzma" file of `content`: the header announces the size when
// `sizeKnown`, else the unknown-size marker; the stream ends with an end
// marker when `endMark`.
inline std::string makeLzma(const std::string& content,
                            bool sizeKnown = true,
                            bool endMark = false) {
  ISzAlloc alloc = {lzmaTestAlloc, lzmaTestFree};
  CLzmaEncProps props;
  LzmaEncProps_Init(&props);
  props.dictSize = 1 << 16;
  std::string out(13 + content.size() + content.size() / 2 + 1024, '\0');
  SizeT destLen = out.size() - 13;
  SizeT propsSize = LZMA_PROPS_SIZE;
  LzmaEncode(reinterpret_cast<Byte*>(&out[13]), &destLen,
             reinterpret_cast<const Byte*>(content.data()), content.size(),
             &props, reinterpret_cast<Byte*>(&out[0]), &propsSize,
             endMark ? 1 : 0, nullptr, &alloc, &alloc);
  unsigned long long size = sizeKnown ? content.size() : ~0ULL;
  for (int i = 0; i < 8; ++i)
    out[5 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
  out.resize(13 + destLen);
  return out;
}

// Deterministic bytes that compress only a little.
inline std::string pseudoRandomBytes(size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_SUPPORT_ARCHIVEFIXTURES_H_
