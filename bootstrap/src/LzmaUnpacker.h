// Decodes a ".lzma" file (the LZMA-alone layout: 5 property bytes, the
// unpacked size as 64-bit little-endian, all bits set when unknown, then the
// stream) into one output file.

#ifndef BOOTSTRAP_SRC_LZMAUNPACKER_H_
#define BOOTSTRAP_SRC_LZMAUNPACKER_H_

#include <string>

class File;
class LogFile;

class LzmaUnpacker {
 public:
  static const std::string kCantReadMessage;
  static const std::string kCantWriteMessage;
  static const std::string kCantAllocateMessage;
  static const std::string kDataErrorMessage;

  // Writes the decoded bytes to `destination` (truncated first) and logs the
  // outcome. True only when the whole stream decoded; after an error the
  // output holds what was decoded before it, and callers must not install it.
  static bool unpackFile(const File& source,
                         const File& destination,
                         LogFile& log);
};

#endif  // BOOTSTRAP_SRC_LZMAUNPACKER_H_
