// The SHA-1 of a download's bytes as they arrive.

#ifndef LAUNCHER_SRC_SHARED_IO_DOWNLOADHASHER_H_
#define LAUNCHER_SRC_SHARED_IO_DOWNLOADHASHER_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "shared/io/SHA1.h"

// The first MiB is hashed at once; beyond it a thread of its own hashes
// copies of the chunks, so that hashing a large file overlaps receiving it
// instead of adding to it. Fed and finished by one thread (the IO thread).
class DownloadHasher {
 public:
  DownloadHasher() = default;
  ~DownloadHasher();

  DownloadHasher(const DownloadHasher&) = delete;
  DownloadHasher& operator=(const DownloadHasher&) = delete;

  // Waits only while more than kMaxQueued bytes are queued, which keeps
  // memory bounded when hashing is the slower side.
  void Update(const void* data, size_t length);
  // The digest of everything fed, once the queue is drained.
  std::string Final();

  static constexpr size_t kInlineBytes = 1 << 20;
  static constexpr size_t kMaxQueued = 8 << 20;

 private:
  void Stop();
  void Work();

  SHA1 sha_;  // inline, then only on the worker until it is joined
  size_t inline_ = 0;
  bool noWorker_ = false;
  std::thread worker_;
  std::mutex lock_;
  std::condition_variable ready_;
  std::condition_variable drained_;
  std::deque<std::string> chunks_;
  size_t queued_ = 0;
  bool done_ = false;
};

#endif  // LAUNCHER_SRC_SHARED_IO_DOWNLOADHASHER_H_
