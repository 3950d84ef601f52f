// The observer through which the test controls see the browsers. Installed
// by a static initializer of this file, which every control that reads the
// state pulls into the test program.

#include "src/base/test_observer.h"
#include "testing/test_controls_state.h"

namespace cef_test_internal {

namespace {

// Carries events from the browser code into the shared State, where the test controls read them.
// Only OnLogLine takes a lock; the other callbacks change State without one, so they must run on
// the thread that reads it.
class Observer : public cef_internal::TestObserver {
 public:
  // cef_internal::TestObserver methods:
  void OnLoadFinished(int browser_id) override {
    // A browser's first load creates its counter at 0 and makes it 1. WaitForLoadFinished compares
    // it with loads_seen.
    ++GetState().loads_finished[browser_id];
  }

  void OnNavigationDecided(int browser_id,
                           const std::string& url,
                           int navigation_type,
                           bool cancelled) override {
    GetState().navigations[browser_id].push_back(
        {url, navigation_type, cancelled});
  }

  void OnBrowserDestroyed(int browser_id) override {
    // Only the records kept by browser are dropped; file dialog requests and find calls stay until
    // a test clears them.
    GetState().navigations.erase(browser_id);
    GetState().loads_finished.erase(browser_id);
    GetState().loads_seen.erase(browser_id);
  }

  bool OnFileDialog(int browser_id,
                    int mode,
                    const std::string& title,
                    const std::string& default_file_path,
                    const std::vector<std::string>& accept_filters,
                    int selected_accept_filter,
                    std::vector<std::string>* paths,
                    int* answer_accept_filter) override {
    State& state = GetState();
    // Recorded before the queue is checked, so requests without a prepared answer are listed too.
    state.requests.push_back({browser_id, mode, title, default_file_path,
                              accept_filters, selected_accept_filter});
    // Answers are used up in the order they were queued. With none left, the outputs stay
    // untouched and false is returned.
    if (state.answers.empty())
      return false;
    *paths = state.answers.front().paths;
    *answer_accept_filter = state.answers.front().selected_accept_filter;
    state.answers.pop_front();
    return true;
  }

  void OnFind(int browser_id,
              int identifier,
              const std::string& text,
              bool forward,
              bool match_case,
              bool find_next) override {
    cef_test::FindCall call;
    call.browser_id = browser_id;
    call.identifier = identifier;
    call.text = text;
    call.forward = forward;
    call.match_case = match_case;
    call.find_next = find_next;
    GetState().find_calls.push_back(call);
  }

  // Goes into the same list as the searches, so a test can check their order.
  void OnStopFinding(int browser_id, bool clear_selection) override {
    cef_test::FindCall call;
    call.browser_id = browser_id;
    call.stop = true;
    call.clear_selection = clear_selection;
    GetState().find_calls.push_back(call);
  }

  void OnLogLine(int severity, const std::string& message) override {
    State& state = GetState();
    // The mutex is not recursive, so nothing done while it is held may log: that would enter this
    // method again and deadlock.
    std::lock_guard<std::mutex> guard(state.log_lock);
    for (auto& capture : state.captures)
      capture.second.push_back({severity, message});
  }
};

Observer& GetObserver() {
  static auto* observer = new Observer();  // Never destroyed: logs run late.
  return *observer;
}

// Runs during static initialization. GetObserver creates the observer on first use, so the order
// of initializers does not matter.
const bool g_installed = [] {
  cef_internal::SetTestObserver(&GetObserver());
  return true;
}();

}  // namespace

State& GetState() {
  // Never destroyed, so a late log line still finds its mutex and captures.
  static auto* state = new State();
  (void)g_installed;
  return *state;
}

}  // namespace cef_test_internal
