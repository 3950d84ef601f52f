#include "LogFile.h"

LogFile::LogFile(const std::string& path, bool append, bool disabled)
    : file(path), enabled(!disabled) {
  if (!enabled)
    return;
  std::ios_base::openmode mode = std::ios_base::out | std::ios_base::binary;
  if (append)
    mode |= std::ios_base::app;
  file.openFile(mode);
  // Written at every opening: an appended log gets a further mark where the
  // new run begins.
  static const unsigned char kByteOrderMark[4] = {0xEF, 0xBB, 0xBF, 0};
  file << kByteOrderMark;
  file.flush();
}

void LogFile::writeLine(const std::string& text) {
  *this << text;
}
