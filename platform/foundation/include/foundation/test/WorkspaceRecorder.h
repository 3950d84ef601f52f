// Test control: while a ScopedWorkspaceRecorder lives, Workspace records each
// request instead of starting a program, and answers with a chosen result.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TEST_WORKSPACERECORDER_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TEST_WORKSPACERECORDER_H_

#if !defined(FOUNDATION_TEST_CONTROLS)
#error "Test controls are for test targets: link foundation_test_controls."
#endif

#include <string>
#include <vector>

namespace foundation {
namespace test {

struct WorkspaceRequest {
  // The content type whose handler would run ("inode/directory",
  // "text/plain"), or "url" for an address.
  std::string contentType;
  // The path or address that would be opened.
  std::string target;

  bool operator==(const WorkspaceRequest& other) const {
    return contentType == other.contentType && target == other.target;
  }
};

// Not nestable; one at a time, on the thread that opens.
class ScopedWorkspaceRecorder {
 public:
  ScopedWorkspaceRecorder();
  ~ScopedWorkspaceRecorder();

  // From now on a recorded request returns `succeed`; a failure sets errno to
  // `error`. Requests that Workspace refuses itself (an address that is not
  // http or https) are neither recorded nor answered this way.
  void setResult(bool succeed, int error = 0);

  const std::vector<WorkspaceRequest>& requests() const { return requests_; }

 private:
  friend class WorkspaceRecording;
  std::vector<WorkspaceRequest> requests_;
  bool succeed_ = true;
  int error_ = 0;

  ScopedWorkspaceRecorder(const ScopedWorkspaceRecorder&) = delete;
  ScopedWorkspaceRecorder& operator=(const ScopedWorkspaceRecorder&) = delete;
};

}  // namespace test
}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TEST_WORKSPACERECORDER_H_
