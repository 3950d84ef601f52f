// Test control: while an instance lives, runWarningAlert() records its texts
// instead of showing anything.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TEST_SCOPEDALERTRECORDER_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TEST_SCOPEDALERTRECORDER_H_

#if !defined(FOUNDATION_TEST_CONTROLS)
#error "Test controls are for test targets: link foundation_test_controls."
#endif

#include <functional>
#include <string>
#include <vector>

namespace foundation {

struct AlertRecord {
  std::string messageText;
  std::string informativeText;
  std::string buttonTitle;
};

using AlertHandler = std::function<void(const AlertRecord&)>;

// Installs `handler` in place of the real alert (an empty one restores it).
void setAlertHandlerForTesting(AlertHandler handler);

class ScopedAlertRecorder {
 public:
  ScopedAlertRecorder() {
    setAlertHandlerForTesting(
        [this](const AlertRecord& record) { alerts_.push_back(record); });
  }
  ~ScopedAlertRecorder() { setAlertHandlerForTesting(nullptr); }
  ScopedAlertRecorder(const ScopedAlertRecorder&) = delete;
  ScopedAlertRecorder& operator=(const ScopedAlertRecorder&) = delete;

  const std::vector<AlertRecord>& alerts() const { return alerts_; }

 private:
  std::vector<AlertRecord> alerts_;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TEST_SCOPEDALERTRECORDER_H_
