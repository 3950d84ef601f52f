// A one-way channel between processes: a pipe with a handle for each end.
// Both descriptors are close-on-exec, so a child receives an end only where
// it is handed over explicitly (as a task's standard output).

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PIPE_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PIPE_H_

#include <memory>

#include "foundation/FileHandle.h"

namespace foundation {

class Pipe {
 public:
  // A new pipe, or null when the system refuses one (errno tells why).
  static std::shared_ptr<Pipe> pipe();

  const std::shared_ptr<FileHandle>& fileHandleForReading() const {
    return reading_;
  }
  const std::shared_ptr<FileHandle>& fileHandleForWriting() const {
    return writing_;
  }

 private:
  Pipe(std::shared_ptr<FileHandle> reading,
       std::shared_ptr<FileHandle> writing);
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  const std::shared_ptr<FileHandle> reading_;
  const std::shared_ptr<FileHandle> writing_;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_PIPE_H_
