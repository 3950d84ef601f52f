// The test controls of include/test/cef_test_dialog.h.

#include <gtk/gtk.h>

#include <chrono>

#include "include/test/cef_test_dialog.h"
#include "include/test/cef_test_threads.h"
#include "src/dialog_file.h"
#include "testing/test_controls_state.h"

namespace cef_test {

using cef_test_internal::GetState;

void AnswerNextFileDialog(const std::vector<std::string>& paths,
                          int selected_accept_filter) {
  GetState().answers.push_back({paths, selected_accept_filter});
}

void CancelNextFileDialog() {
  GetState().answers.push_back({});
}

std::vector<FileDialogRequest> FileDialogRequests() {
  return GetState().requests;
}

void ClearFileDialogRequests() {
  GetState().requests.clear();
}

bool IsFileDialogOpen(int browser_id) {
  return cef_internal::OpenFileDialog(browser_id) != nullptr;
}

bool AnswerOpenFileDialog(int browser_id,
                          const std::vector<std::string>& paths) {
  GtkWidget* dialog = cef_internal::OpenFileDialog(browser_id);
  if (!dialog)
    return false;
  if (paths.empty()) {
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    return true;
  }
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_unselect_all(chooser);
  for (const std::string& path : paths) {
    if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE)
      gtk_file_chooser_set_filename(chooser, path.c_str());
    else
      gtk_file_chooser_select_filename(chooser, path.c_str());
  }
  // The chooser selects once it has read the folder; a user clicks "Open"
  // only after that too.
  auto selected = [chooser, &paths]() {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    const guint count = g_slist_length(files);
    g_slist_free_full(files, g_free);
    return count >= paths.size();
  };
  RunUIUntil(selected, std::chrono::seconds(5));
  if (cef_internal::OpenFileDialog(browser_id) == dialog)
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return true;
}

std::vector<FindCall> FindCalls() {
  return GetState().find_calls;
}

void ClearFindCalls() {
  GetState().find_calls.clear();
}

}  // namespace cef_test
