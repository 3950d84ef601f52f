/*
 * Keeps scripted dialog answers, recorded dialog requests, find calls and load counts in one
 * process-wide State. Tests queue answers through cef_test and the browser side takes them in
 * order, while the records flow the other way. Questions about a dialog that is really open bypass
 * State and go to cef_internal.
 */
#include <deque>
#include <map>

#include "src/dialog_file.h"
#include "src/test_controls_state.h"

namespace {

// All UI only.
struct State {
  std::deque<cef_test_internal::ScriptedDialogAnswer> answers;
  std::vector<cef_test::FileDialogRequest> requests;
  std::vector<cef_test::FindCall> find_calls;
  std::map<int, int> loads_finished;  // browser id → count
  std::map<int, int> loads_seen;      // browser id → count at last wait
};

State& GetState() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static auto* state = new State();
  return *state;
}

}  // namespace

namespace cef_test_internal {

void RecordFileDialogRequest(const cef_test::FileDialogRequest& request) {
  GetState().requests.push_back(request);
}

bool TakeScriptedDialogAnswer(ScriptedDialogAnswer* answer) {
  auto& answers = GetState().answers;
  if (answers.empty())
    return false;
  *answer = answers.front();
  answers.pop_front();
  return true;
}

void RecordFindCall(const cef_test::FindCall& call) {
  GetState().find_calls.push_back(call);
}

void NoteLoadFinished(int browser_id) {
  ++GetState().loads_finished[browser_id];
}

int LoadsFinished(int browser_id) {
  // An unknown browser gets an entry of 0.
  return GetState().loads_finished[browser_id];
}

int& LoadsSeen(int browser_id) {
  // The reference lets the caller update the count in place; it holds until ForgetBrowser erases
  // the entry.
  return GetState().loads_seen[browser_id];
}

void ForgetBrowser(int browser_id) {
  GetState().loads_finished.erase(browser_id);
  GetState().loads_seen.erase(browser_id);
}

}  // namespace cef_test_internal

namespace cef_test {

void AnswerNextFileDialog(const std::vector<std::string>& paths,
                          int selected_accept_filter) {
  GetState().answers.push_back({paths, selected_accept_filter});
}

void CancelNextFileDialog() {
  // An answer without paths means cancel, and it waits its turn behind those queued earlier.
  GetState().answers.push_back({});
}

std::vector<FileDialogRequest> FileDialogRequests() {
  return GetState().requests;
}

void ClearFileDialogRequests() {
  GetState().requests.clear();
}

bool IsFileDialogOpen(int browser_id) {
  return cef_internal::HasRealFileDialog(browser_id);
}

bool AnswerOpenFileDialog(int browser_id,
                          const std::vector<std::string>& paths) {
  return cef_internal::AnswerRealFileDialog(browser_id, paths);
}

std::vector<FindCall> FindCalls() {
  return GetState().find_calls;
}

void ClearFindCalls() {
  GetState().find_calls.clear();
}

}  // namespace cef_test
