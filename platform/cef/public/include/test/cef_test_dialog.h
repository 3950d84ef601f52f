// Test controls: scripted answers for file dialogs and a record of
// find-in-page calls. UI thread only.

#ifndef CEF_INCLUDE_TEST_CEF_TEST_DIALOG_H_
#define CEF_INCLUDE_TEST_CEF_TEST_DIALOG_H_

#if !defined(CEF_TEST_CONTROLS)
#error "Test controls are for test targets: link the cef_test_controls library."
#endif

#include <string>
#include <vector>

namespace cef_test {

// What a RunFileDialog call asked for.
struct FileDialogRequest {
  int browser_id = 0;
  int mode = 0;  // as passed, flag bits included
  std::string title;
  std::string default_file_path;
  std::vector<std::string> accept_filters;
  int selected_accept_filter = 0;
};

// The next RunFileDialog shows no dialog and answers with `paths` (empty
// means cancel) and `selected_accept_filter`, asynchronously on UI.
void AnswerNextFileDialog(const std::vector<std::string>& paths,
                          int selected_accept_filter = 0);
void CancelNextFileDialog();

// Every RunFileDialog call since the last clear, in order.
std::vector<FileDialogRequest> FileDialogRequests();
void ClearFileDialogRequests();

// True while a real (unscripted) dialog is open for the browser.
bool IsFileDialogOpen(int browser_id);
// Answers the real dialog open for the browser as a user would: choosing
// `paths` (empty: cancel), which must lie in one folder. Returns false when
// none is open, and when the chooser did not come to show `paths` selected
// or did not close on "Open" within seconds; the dialog then stays open.
bool AnswerOpenFileDialog(int browser_id,
                          const std::vector<std::string>& paths);

struct FindCall {
  int browser_id = 0;
  bool stop = false;  // a StopFinding call
  int identifier = 0;
  std::string text;
  bool forward = false;
  bool match_case = false;
  bool find_next = false;
  bool clear_selection = false;
};

// Every Find and StopFinding call since the last clear, in order.
std::vector<FindCall> FindCalls();
void ClearFindCalls();

}  // namespace cef_test

#endif  // CEF_INCLUDE_TEST_CEF_TEST_DIALOG_H_
