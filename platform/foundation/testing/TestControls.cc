// The test controls of include/foundation/test/: the observer they install in
// the stand-in, and the recorders it hands requests to.

#include <cerrno>
#include <mutex>
#include <utility>

#include "foundation/test/ScopedAlertRecorder.h"
#include "foundation/test/WorkspaceRecorder.h"
#include "src/TestObserver.h"

namespace foundation {
namespace test {

// Workspace requests for the recorder that lives, if any. Used on the thread
// that opens.
class WorkspaceRecording {
 public:
  static ScopedWorkspaceRecorder*& current() {
    static ScopedWorkspaceRecorder* recorder = nullptr;
    return recorder;
  }

  static bool record(const char* contentType,
                     const std::string& target,
                     bool* result) {
    ScopedWorkspaceRecorder* recorder = current();
    if (!recorder)
      return false;
    recorder->requests_.push_back({contentType, target});
    *result = recorder->succeed_;
    if (!*result)
      errno = recorder->error_;
    return true;
  }
};

}  // namespace test

namespace {

class Observer : public internal::TestObserver {
 public:
  void setAlertHandler(AlertHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    alertHandler_ = std::move(handler);
  }

  // internal::TestObserver methods:
  bool takeWorkspaceRequest(const char* contentType,
                            const std::string& target,
                            bool* result) override {
    return test::WorkspaceRecording::record(contentType, target, result);
  }

  bool takeAlert(const std::string& messageText,
                 const std::string& informativeText,
                 const std::string& buttonTitle) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!alertHandler_)
      return false;
    alertHandler_({messageText, informativeText, buttonTitle});
    return true;
  }

 private:
  std::mutex mutex_;  // guards alertHandler_, which any thread may call
  AlertHandler alertHandler_;
};

// Installed on first use and never removed: with no recorder and no handler
// it passes everything on.
Observer& observer() {
  static Observer* instance = [] {
    auto* created = new Observer();
    internal::setTestObserver(created);
    return created;
  }();
  return *instance;
}

}  // namespace

void setAlertHandlerForTesting(AlertHandler newHandler) {
  observer().setAlertHandler(std::move(newHandler));
}

namespace test {

ScopedWorkspaceRecorder::ScopedWorkspaceRecorder() {
  observer();
  WorkspaceRecording::current() = this;
}

ScopedWorkspaceRecorder::~ScopedWorkspaceRecorder() {
  WorkspaceRecording::current() = nullptr;
}

void ScopedWorkspaceRecorder::setResult(bool succeed, int error) {
  succeed_ = succeed;
  error_ = error;
}

}  // namespace test
}  // namespace foundation
