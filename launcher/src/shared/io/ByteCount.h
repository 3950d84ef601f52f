// An optional byte count that one thread updates while others read it: a
// download's received bytes and expected size, which CEF's IO thread counts
// while the start pipeline's progress timer reports them.

#ifndef LAUNCHER_SRC_SHARED_IO_BYTECOUNT_H_
#define LAUNCHER_SRC_SHARED_IO_BYTECOUNT_H_

#include <atomic>
#include <cstdint>

#include <boost/optional.hpp>

// Reads and writes are atomic; it reads like a boost::optional. Any thread.
class ByteCount {
 public:
  ByteCount() = default;
  ByteCount(const ByteCount& other) { *this = other.Load(); }
  ByteCount& operator=(const ByteCount& other) { return *this = other.Load(); }
  ByteCount& operator=(const boost::optional<unsigned long long>& value) {
    if (value) {
      value_.store(*value);
      set_.store(true);
    } else {
      set_.store(false);
    }
    return *this;
  }
  ByteCount& operator=(unsigned long long value) {
    return *this = boost::optional<unsigned long long>(value);
  }

  boost::optional<unsigned long long> Load() const {
    if (!set_.load())
      return boost::none;
    return value_.load();
  }
  operator boost::optional<unsigned long long>() const { return Load(); }
  bool is_initialized() const { return set_.load(); }
  explicit operator bool() const { return is_initialized(); }
  // The value; 0 when there is none.
  unsigned long long get() const { return value_or(0); }
  unsigned long long operator*() const { return get(); }
  unsigned long long value_or(unsigned long long fallback) const {
    return Load().value_or(fallback);
  }
  // Adds `delta` (which may be negative) modulo 2^64; the value must be set.
  void Add(int64_t delta) {
    value_.fetch_add(static_cast<unsigned long long>(delta));
  }

 private:
  std::atomic<unsigned long long> value_{0};
  std::atomic<bool> set_{false};
};

#endif  // LAUNCHER_SRC_SHARED_IO_BYTECOUNT_H_
