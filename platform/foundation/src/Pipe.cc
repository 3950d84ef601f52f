/*
 * Creates a kernel pipe and gives each end its own FileHandle, which closes it.
 */
#include "foundation/Pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace foundation {

std::shared_ptr<Pipe> Pipe::pipe() {
  int fds[2];
  // Close-on-exec keeps both ends out of programs started later.
  if (pipe2(fds, O_CLOEXEC) != 0)
    return nullptr;
  return std::shared_ptr<Pipe>(
      new Pipe(FileHandle::create(fds[0]), FileHandle::create(fds[1])));
}

Pipe::Pipe(std::shared_ptr<FileHandle> reading,
           std::shared_ptr<FileHandle> writing)
    : reading_(std::move(reading)), writing_(std::move(writing)) {}

}  // namespace foundation
