/*
 * Hashes early bytes on the calling thread, then hands copied chunks through a locked queue to one
 * worker. Stop lets the worker empty that queue and joins it, so Final reads the digest alone.
 */
#include "shared/io/DownloadHasher.h"

#include <system_error>
#include <utility>

DownloadHasher::~DownloadHasher() {
  Stop();
}

void DownloadHasher::Update(const void* data, size_t length) {
  std::string chunk(static_cast<const char*>(data), length);
  // 1,044,480 bytes hashed plus 4,096 make exactly 1,048,576 and stay inline; the next byte starts
  // the worker.
  if (!worker_.joinable() && (inline_ + length <= kInlineBytes || noWorker_)) {
    inline_ += length;
    sha_.update(chunk);
    return;
  }
  std::unique_lock<std::mutex> hold(lock_);
  if (!worker_.joinable()) {
    try {
      worker_ = std::thread(&DownloadHasher::Work, this);
    } catch (const std::system_error&) {
      // No thread to be had: hash everything here, only slower.
      noWorker_ = true;
      hold.unlock();
      Update(data, length);
      return;
    }
  }
  // The limit is tested before adding, so a chunk larger than kMaxQueued still gets in.
  drained_.wait(hold, [this] { return queued_ <= kMaxQueued; });
  queued_ += length;
  chunks_.push_back(std::move(chunk));
  ready_.notify_one();
}

std::string DownloadHasher::Final() {
  Stop();
  return sha_.final();
}

void DownloadHasher::Stop() {
  if (!worker_.joinable())
    return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
  }
  ready_.notify_one();
  worker_.join();
}

void DownloadHasher::Work() {
  std::unique_lock<std::mutex> hold(lock_);
  while (true) {
    ready_.wait(hold, [this] { return done_ || !chunks_.empty(); });
    if (chunks_.empty())
      return;  // done and drained
    std::string chunk = std::move(chunks_.front());
    chunks_.pop_front();
    hold.unlock();
    sha_.update(chunk);
    hold.lock();
    // Subtracted after hashing, so the chunk in hand still counts.
    queued_ -= chunk.size();
    drained_.notify_one();
  }
}
