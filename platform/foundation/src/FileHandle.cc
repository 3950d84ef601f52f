#include "foundation/FileHandle.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <utility>

namespace foundation {

std::shared_ptr<FileHandle> FileHandle::create(int fd) {
  return std::shared_ptr<FileHandle>(new FileHandle(fd));
}

FileHandle::FileHandle(int fd) : fd_(fd) {}

FileHandle::~FileHandle() {
  // The reader thread holds a reference while it runs, so none runs now.
  if (fd_ >= 0)
    close(fd_);
  if (wake_fd_ >= 0)
    close(wake_fd_);
}

int FileHandle::fileDescriptor() const {
  std::lock_guard<std::mutex> lock(mu_);
  return fd_;
}

void FileHandle::setReadabilityHandler(ReadabilityHandler handler) {
  // Released last, outside every lock: its captures may own anything.
  ReadabilityHandler previous;
  bool on_reader;
  {
    // The reader takes the handler anew for every call, so no call starts
    // with the old one from here on.
    std::lock_guard<std::mutex> lock(mu_);
    on_reader = reader_thread_ == std::this_thread::get_id();
    previous = std::move(handler_);
    handler_ = std::move(handler);
    if (handler_ && !reader_running_ && fd_ >= 0 && !at_end_) {
      try {
        StartReaderLocked();
      } catch (...) {
        handler_ = nullptr;
        throw;
      }
    } else if (reader_running_) {
      WakeReaderLocked();
    }
  }
  // Waits for a call in progress, unless it is the caller's own.
  if (!on_reader) {
    std::lock_guard<std::mutex> waiting(call_mu_);
  }
}

void FileHandle::StartReaderLocked() {
  if (wake_fd_ < 0) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0)
      throw std::system_error(errno, std::generic_category(), "eventfd");
  }
  reader_running_ = true;
  try {
    std::thread([self = shared_from_this()] { self->ReadLoop(); }).detach();
  } catch (...) {
    reader_running_ = false;
    throw;
  }
}

void FileHandle::WakeReaderLocked() {
  const uint64_t one = 1;
  // Only fails when the counter is full, and then the reader wakes anyway.
  ssize_t written = write(wake_fd_, &one, sizeof one);
  (void)written;
}

void FileHandle::ReadLoop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    reader_thread_ = std::this_thread::get_id();
  }
  for (;;) {
    int fd;
    int wake_fd;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (!handler_ || fd_ < 0 || at_end_) {
        reader_running_ = false;
        reader_thread_ = std::thread::id();
        return;
      }
      fd = fd_;
      wake_fd = wake_fd_;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno != EINTR) {
        // A wait that fails will fail again: stop as at the end.
        std::lock_guard<std::mutex> lock(mu_);
        at_end_ = true;
      }
      continue;
    }
    if (fds[1].revents & POLLIN) {
      uint64_t count;
      ssize_t got = read(wake_fd, &count, sizeof count);
      (void)got;  // Only resets the counter.
    }
    if (fds[0].revents == 0)
      continue;  // Woken: the handler or the descriptor changed.
    // A hang-up or error without data: the handler is told once (its read
    // comes back empty) and the reader stops.
    const bool no_data = !(fds[0].revents & POLLIN);
    {
      std::lock_guard<std::mutex> calling(call_mu_);
      ReadabilityHandler handler;
      {
        std::lock_guard<std::mutex> lock(mu_);
        if (fd_ != fd)
          continue;  // Closed meanwhile.
        handler = handler_;
      }
      if (handler)
        handler(*this);
    }
    if (no_data) {
      std::lock_guard<std::mutex> lock(mu_);
      at_end_ = true;
    }
  }
}

std::string FileHandle::availableData() {
  std::string data;
  std::lock_guard<std::mutex> reading(read_mu_);
  int fd;
  {
    std::lock_guard<std::mutex> lock(mu_);
    fd = fd_;
  }
  if (fd < 0)
    return data;
  char buffer[64 * 1024];
  while (data.size() < kMaxAvailableData) {
    // Asking first keeps a descriptor in blocking mode from blocking.
    pollfd ready = {fd, POLLIN, 0};
    int count = poll(&ready, 1, 0);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      break;  // Nothing more now (or the wait failed; the next call retries).
    size_t wanted = std::min(sizeof buffer, kMaxAvailableData - data.size());
    ssize_t got = read(fd, buffer, wanted);
    if (got > 0) {
      data.append(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
      break;
    // The end of the file, or an error that will not go away. With data in
    // hand the end is left to the next call, so that the handler sees it
    // as an empty read.
    if (data.empty()) {
      std::lock_guard<std::mutex> lock(mu_);
      at_end_ = true;
    }
    break;
  }
  return data;
}

void FileHandle::closeFile() {
  setReadabilityHandler(nullptr);
  std::lock_guard<std::mutex> reading(read_mu_);
  std::lock_guard<std::mutex> lock(mu_);
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace foundation
