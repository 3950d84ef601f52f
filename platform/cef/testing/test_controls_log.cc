// The test controls of include/test/cef_test_log.h.

#include "include/test/cef_test_log.h"

#include "include/base/cef_logging.h"
#include "src/base/log_sink.h"
#include "testing/test_controls_state.h"

namespace cef_test {

using cef_test_internal::GetState;

ScopedLogCapture::ScopedLogCapture() {
  std::lock_guard<std::mutex> guard(GetState().log_lock);
  // Indexing creates an empty entry, and that alone registers the capture: OnLogLine appends to
  // every entry in the map.
  GetState().captures[this];
}

ScopedLogCapture::~ScopedLogCapture() {
  std::lock_guard<std::mutex> guard(GetState().log_lock);
  GetState().captures.erase(this);
}

// Returns a copy made under the lock, since other threads may be logging meanwhile.
std::vector<ScopedLogCapture::Line> ScopedLogCapture::lines() const {
  std::lock_guard<std::mutex> guard(GetState().log_lock);
  return GetState().captures[this];
}

std::vector<std::string> ScopedLogCapture::messages() const {
  std::vector<std::string> out;
  for (const Line& line : lines())
    out.push_back(line.message);
  return out;
}

bool ScopedLogCapture::Contains(const std::string& text) const {
  for (const Line& line : lines()) {
    if (line.message.find(text) != std::string::npos)
      return true;
  }
  return false;
}

// The old level is read before the new one is set, so nested scopes restore correctly when they
// end in reverse order.
ScopedMinLogLevel::ScopedMinLogLevel(int severity)
    : previous_(cef::logging::GetMinLogLevel()) {
  cef_internal::SetMinLogLevel(severity);
}

ScopedMinLogLevel::~ScopedMinLogLevel() {
  cef_internal::SetMinLogLevel(previous_);
}

}  // namespace cef_test
