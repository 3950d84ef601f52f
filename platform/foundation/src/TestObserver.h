// The Foundation stand-in's one hook for tests: a process-wide observer that
// is null unless the test-control library (target foundation_test_controls)
// installs one. The product asks it before it starts a program or shows an
// alert, and keeps no record of its own.

#ifndef PLATFORM_FOUNDATION_SRC_TESTOBSERVER_H_
#define PLATFORM_FOUNDATION_SRC_TESTOBSERVER_H_

#include <string>

namespace foundation {
namespace internal {

class TestObserver {
 public:
  // A request to open `target` with the handler of `contentType`
  // ("inode/directory", "text/plain", or "url" for an address). True when a
  // test took it instead of a program: `result` is the answer, and errno is
  // set when it is a failure.
  virtual bool takeWorkspaceRequest(const char* contentType,
                                    const std::string& target,
                                    bool* result) = 0;

  // An alert about to be shown. True when a test took it: nothing is shown.
  virtual bool takeAlert(const std::string& messageText,
                         const std::string& informativeText,
                         const std::string& buttonTitle) = 0;

 protected:
  virtual ~TestObserver() = default;
};

// Null by default. Any thread; the observer must outlive its installation.
TestObserver* testObserver();
void setTestObserver(TestObserver* observer);

}  // namespace internal
}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_SRC_TESTOBSERVER_H_
