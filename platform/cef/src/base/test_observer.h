// The stand-in's one hook for tests: a process-wide observer that is null
// unless the test-control library (target cef_test_controls) installs one.
// The product calls it where a test control needs to see or script what a
// browser does, and keeps no record of its own.

#ifndef CEF_SRC_BASE_TEST_OBSERVER_H_
#define CEF_SRC_BASE_TEST_OBSERVER_H_

#include <string>
#include <vector>

namespace cef_internal {

class TestObserver {
 public:
  // UI thread: a browser's main frame finished a load.
  virtual void OnLoadFinished(int browser_id) = 0;
  // UI thread: a navigation that the renderer was asked about was decided;
  // `cancelled` when the renderer cancelled it.
  virtual void OnNavigationDecided(int browser_id,
                                   const std::string& url,
                                   int navigation_type,
                                   bool cancelled) = 0;
  // UI thread: a browser is gone (its window destroyed).
  virtual void OnBrowserDestroyed(int browser_id) = 0;

  // UI thread: a RunFileDialog call. True when a test scripted its answer:
  // the stand-in then shows no dialog and answers with `paths` (empty means
  // cancel) and `selected_accept_filter`.
  virtual bool OnFileDialog(int browser_id,
                            int mode,
                            const std::string& title,
                            const std::string& default_file_path,
                            const std::vector<std::string>& accept_filters,
                            int selected_accept_filter,
                            std::vector<std::string>* paths,
                            int* answer_accept_filter) = 0;

  // UI thread: a Find call, and a StopFinding call.
  virtual void OnFind(int browser_id,
                      int identifier,
                      const std::string& text,
                      bool forward,
                      bool match_case,
                      bool find_next) = 0;
  virtual void OnStopFinding(int browser_id, bool clear_selection) = 0;

  // Any thread: a log line being written, message text without the prefix.
  virtual void OnLogLine(int severity, const std::string& message) = 0;

 protected:
  virtual ~TestObserver() = default;
};

// Null by default. Any thread; the observer must outlive its installation.
TestObserver* GetTestObserver();
void SetTestObserver(TestObserver* observer);

}  // namespace cef_internal

#endif  // CEF_SRC_BASE_TEST_OBSERVER_H_
