// Test control: records the log lines written while it exists.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_LOG_H_
#define CEF_INCLUDE_TEST_CEF_TEST_LOG_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <string>
#include <vector>

namespace cef_test {

// While an instance lives, every written log line is also recorded here,
// message text only (without the prefix). Captures nest; lines go to all.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();

  struct Line {
    int severity;
    std::string message;
  };
  std::vector<Line> lines() const;
  // Messages only, in order.
  std::vector<std::string> messages() const;
  bool Contains(const std::string& text) const;

 private:
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
};

// Sets the minimum severity for the lifetime of the object.
class ScopedMinLogLevel {
 public:
  explicit ScopedMinLogLevel(int severity);
  ~ScopedMinLogLevel();

 private:
  int previous_;
};

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_LOG_H_
