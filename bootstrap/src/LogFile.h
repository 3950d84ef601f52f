// The bootstrap's log: plain lines without time stamp or level, after a UTF-8
// byte-order mark, each flushed as it is written. A logging statement is one
// chain, `log << first << more << std::endl;`: the first value passes through
// operator<< here (which flushes), the rest go straight to the stream.

#ifndef BOOTSTRAP_SRC_LOGFILE_H_
#define BOOTSTRAP_SRC_LOGFILE_H_

#include <ostream>
#include <string>

#include "File.h"

class LogFile {
 public:
  // Opens `path` (appending or truncating) and writes the byte-order mark,
  // unless `disabled`, in which case nothing is ever written or created.
  LogFile(const std::string& path, bool append, bool disabled);
  virtual ~LogFile() = default;

  template <typename T>
  std::ostream& operator<<(const T& value) {
    if (enabled) {
      file << value;
      file.flush();
    }
    return file.stream();
  }

  // The same as inserting `text`; adds no newline.
  virtual void writeLine(const std::string& text);

 private:
  File file;
  bool enabled;
};

#endif  // BOOTSTRAP_SRC_LOGFILE_H_
