// The stand-in's side of the test controls: where the browser records what
// tests read and picks up scripted answers. UI thread only.

#ifndef CEF_SRC_TEST_CONTROLS_STATE_H_
#define CEF_SRC_TEST_CONTROLS_STATE_H_

#include <string>
#include <vector>

#include "include/test/cef_test_dialog.h"

namespace cef_test_internal {

struct ScriptedDialogAnswer {
  std::vector<std::string> paths;
  int selected_accept_filter = 0;
};

void RecordFileDialogRequest(const cef_test::FileDialogRequest& request);
// Takes the scripted answer for the next dialog, if one was set.
bool TakeScriptedDialogAnswer(ScriptedDialogAnswer* answer);

void RecordFindCall(const cef_test::FindCall& call);

void NoteLoadFinished(int browser_id);
// Finished loads of a browser, and the count its last wait consumed.
int LoadsFinished(int browser_id);
int& LoadsSeen(int browser_id);
// Drops what is kept for a browser that closed.
void ForgetBrowser(int browser_id);

}  // namespace cef_test_internal

#endif  // CEF_SRC_TEST_CONTROLS_STATE_H_
