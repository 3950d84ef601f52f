// The test controls' side of the stand-in: the observer that this library
// installs in the browser when the program starts, and the state it fills
// for the controls to read. UI thread only, but the log captures, which have
// a lock of their own.

#ifndef CEF_TESTING_TEST_CONTROLS_STATE_H_
#define CEF_TESTING_TEST_CONTROLS_STATE_H_

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/test/cef_test_dialog.h"
#include "include/test/cef_test_log.h"
#include "include/test/cef_test_navigation.h"

namespace cef_test_internal {

struct ScriptedDialogAnswer {
  std::vector<std::string> paths;
  int selected_accept_filter = 0;
};

struct State {
  std::deque<ScriptedDialogAnswer> answers;
  std::vector<cef_test::FileDialogRequest> requests;
  std::vector<cef_test::FindCall> find_calls;
  std::map<int, int> loads_finished;  // browser id → count
  std::map<int, int> loads_seen;      // browser id → count at last wait
  std::map<int, std::vector<cef_test::NavigationDecision>> navigations;

  std::mutex log_lock;  // guards `captures`
  std::map<const cef_test::ScopedLogCapture*,
           std::vector<cef_test::ScopedLogCapture::Line>>
      captures;
};

// The one state; the observer is installed before main runs, so loads are
// counted from the first browser on.
State& GetState();

}  // namespace cef_test_internal

#endif  // CEF_TESTING_TEST_CONTROLS_STATE_H_
