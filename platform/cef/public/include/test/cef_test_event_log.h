// Test control: a thread-safe list of event names in the order they
// happened, for tests that check the order of callbacks across threads.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_EVENT_LOG_H_
#define CEF_INCLUDE_TEST_CEF_TEST_EVENT_LOG_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <mutex>
#include <string>
#include <vector>

namespace cef_test {

class EventLog {
 public:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> guard(lock_);
    events_.push_back(event);
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    events_.clear();
  }
  std::vector<std::string> Get() const {
    std::lock_guard<std::mutex> guard(lock_);
    return events_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::string> events_;
};

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_EVENT_LOG_H_
