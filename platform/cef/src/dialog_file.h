// The real file dialogs open for browsers.

#ifndef CEF_SRC_DIALOG_FILE_H_
#define CEF_SRC_DIALOG_FILE_H_

#include <string>
#include <vector>

namespace cef_internal {

// UI only. Cancels the browser's open dialog (its callback hears a cancel).
void CancelFileDialogOf(int browser_id);
bool HasRealFileDialog(int browser_id);
// Chooses `paths` (empty: cancel) in the browser's open dialog.
bool AnswerRealFileDialog(int browser_id,
                          const std::vector<std::string>& paths);

}  // namespace cef_internal

#endif  // CEF_SRC_DIALOG_FILE_H_
