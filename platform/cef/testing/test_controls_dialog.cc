// The test controls of include/test/cef_test_dialog.h.

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "include/test/cef_test_dialog.h"
#include "include/test/cef_test_threads.h"
#include "src/browser/dialog_file.h"
#include "testing/test_controls_state.h"

namespace cef_test {

using cef_test_internal::GetState;

namespace {

// How long a chooser may take to read a folder and to close, as a user would
// wait for it.
constexpr std::chrono::seconds kChooseTimeout(10);

}  // namespace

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
  if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_filename(chooser, paths.front().c_str());
  } else if (paths.size() == 1) {
    // The chooser selects once it has read the file's folder; a user clicks
    // "Open" only after that too. Selected once, and then waited for: each
    // selection of a file outside the folder on show starts reading its
    // folder anew, so selecting again and again never lets a slow folder
    // finish.
    gtk_file_chooser_select_filename(chooser, paths.front().c_str());
    auto selected = [chooser]() {
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      const guint count = g_slist_length(files);
      g_slist_free_full(files, g_free);
      return count >= 1;
    };
    if (!RunUIUntil(selected, kChooseTimeout))
      return false;
  } else {
    // Selecting one file replaces the selection. So, as a user who waits
    // for the folder to show and then picks the files: the folder is opened,
    // everything in it selected once it is read, and what was not chosen
    // unselected again.
    gchar* folder = g_path_get_dirname(paths.front().c_str());
    gtk_file_chooser_set_current_folder(chooser, folder);
    g_free(folder);
    auto pick = [chooser, &paths]() {
      gtk_file_chooser_select_all(chooser);
      std::vector<std::string> selected;
      GSList* files = gtk_file_chooser_get_filenames(chooser);
      for (GSList* f = files; f; f = f->next)
        selected.push_back(static_cast<const char*>(f->data));
      g_slist_free_full(files, g_free);
      for (const std::string& path : paths) {
        if (std::find(selected.begin(), selected.end(), path) ==
            selected.end()) {
          return false;
        }
      }
      for (const std::string& path : selected) {
        if (std::find(paths.begin(), paths.end(), path) == paths.end())
          gtk_file_chooser_unselect_filename(chooser, path.c_str());
      }
      return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + kChooseTimeout;
    bool picked = false;
    while (!(picked = pick()) && std::chrono::steady_clock::now() < deadline)
      RunUIUntil([]() { return false; }, std::chrono::milliseconds(20));
    if (!picked)
      return false;
  }
  if (cef_internal::OpenFileDialog(browser_id) != dialog)
    return false;
  // The chooser itself ignores its accept button while nothing fits (and a
  // save first looks at the folder): the answer holds once the dialog is gone.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  return RunUIUntil(
      [browser_id, dialog]() {
        return cef_internal::OpenFileDialog(browser_id) != dialog;
      },
      kChooseTimeout);
}

std::vector<FindCall> FindCalls() {
  return GetState().find_calls;
}

void ClearFindCalls() {
  GetState().find_calls.clear();
}

}  // namespace cef_test
