// An open file descriptor as a shared object, with a readability handler: a
// function that a reader thread of the handle's own calls whenever the
// descriptor has data to read or has reached its end.
//
// Handles are shared (create() gives the only way to make one) because the
// reader thread keeps its handle alive while a handler is set: the owner may
// let go of the handle, or of the pipe or task holding it, while output still
// arrives. The descriptor is closed when the last reference goes or by
// closeFile().

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEHANDLE_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEHANDLE_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace foundation {

class FileHandle : public std::enable_shared_from_this<FileHandle> {
 public:
  // Called with the handle on its reader thread, one call at a time. It is
  // expected to take the data (availableData()); a handler that leaves the
  // data where it is is called again at once.
  using ReadabilityHandler = std::function<void(FileHandle&)>;

  // The most availableData() returns in one call, so that a fast writer
  // cannot make one call unbounded.
  static constexpr size_t kMaxAvailableData = 1 << 20;

  // Takes ownership of `fd`.
  static std::shared_ptr<FileHandle> create(int fd);
  ~FileHandle();

  // -1 once the handle is closed.
  int fileDescriptor() const;

  // Sets the handler or, with an empty function, removes it. Setting one
  // starts the reader thread (std::system_error when the system refuses a
  // thread). No call of the old handler starts once this has begun, and
  // when it returns none is running (unless this is called from inside the
  // handler). The reader thread ends when the handler is removed, at the end
  // of the file and when the handle is closed. Must not be called while
  // holding anything that the running handler waits for.
  void setReadabilityHandler(ReadabilityHandler handler);

  // The bytes that the descriptor holds now, at most kMaxAvailableData.
  // Unlike a blocking read it never waits: the result is empty at the end of
  // the file (or after a read error) and also when nothing more has been
  // written yet. Inside the readability handler, empty means the end.
  std::string availableData();

  // Removes the handler (as setReadabilityHandler does) and closes the
  // descriptor.
  void closeFile();

 private:
  explicit FileHandle(int fd);
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // With mu_ held.
  void StartReaderLocked();
  void WakeReaderLocked();
  void ReadLoop();

  // Held by the reader thread while it calls the handler, so that replacing
  // the handler from another thread waits for that call.
  std::mutex call_mu_;
  // Held while reading or closing the descriptor.
  std::mutex read_mu_;
  // Guards the members below.
  mutable std::mutex mu_;
  int fd_;
  ReadabilityHandler handler_;
  bool at_end_ = false;
  bool reader_running_ = false;
  std::thread::id reader_thread_;
  int wake_fd_ = -1;  // An eventfd that interrupts the reader's wait.
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_FILEHANDLE_H_
