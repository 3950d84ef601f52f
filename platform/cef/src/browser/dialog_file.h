// The real file dialogs open for browsers.

#ifndef CEF_SRC_BROWSER_DIALOG_FILE_H_
#define CEF_SRC_BROWSER_DIALOG_FILE_H_

#include <gtk/gtk.h>

namespace cef_internal {

// UI only. Cancels the browser's open dialog (its callback hears a cancel).
void CancelFileDialogOf(int browser_id);
// The browser's open dialog (a GtkFileChooserDialog), or null. Its
// "response" signal answers the browser's callback.
GtkWidget* OpenFileDialog(int browser_id);

}  // namespace cef_internal

#endif  // CEF_SRC_BROWSER_DIALOG_FILE_H_
