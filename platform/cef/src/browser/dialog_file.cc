// The default file dialog of a browser: a GTK file chooser, or a scripted
// answer set by a test.

#include "src/browser/dialog_file.h"

#include <map>

#include "include/base/cef_logging.h"
#include "src/base/test_observer.h"
#include "src/browser/browser_host_impl.h"
#include "src/browser/gtk_util.h"

namespace {

// What a RunFileDialog call asked for.
struct DialogRequest {
  // Stays 0 until the work on UI fills in the browser's identifier.
  int browser_id = 0;
  int mode = 0;  // as passed, flag bits included
  std::string title;
  std::string default_file_path;
  std::vector<std::string> accept_filters;
  int selected_accept_filter = 0;
};

// What OnResponse needs to answer the caller. An entry's place in filters equals its index in the
// caller's accept_filters, which is how the chosen filter is turned back into a number.
struct OpenDialog {
  GtkWidget* dialog;
  CefRefPtr<CefRunFileDialogCallback> callback;
  std::vector<GtkFileFilter*> filters;  // owned by the dialog
  int selected_accept_filter;
};

// Browser id → its open dialog. UI only.
std::map<int, OpenDialog>& OpenDialogs() {
  static auto* dialogs = new std::map<int, OpenDialog>();
  return *dialogs;
}

// No paths means cancelled, and then the filter is reported as 0 whatever was passed in. A null
// callback is allowed.
void Dismiss(CefRefPtr<CefRunFileDialogCallback> callback,
             int filter,
             const std::vector<std::string>& paths) {
  std::vector<CefString> result(paths.begin(), paths.end());
  if (callback)
    callback->OnFileDialogDismissed(paths.empty() ? 0 : filter, result);
}

// One filter: "image/*" (a MIME type), ".txt" (an extension), or
// "Description|.a;.b".
GtkFileFilter* MakeFilter(const std::string& text) {
  // The filter starts with a floating reference, which the chooser takes over when the filter is
  // added.
  GtkFileFilter* filter = gtk_file_filter_new();
  std::string list = text;
  // "Text|.txt;.md" is shown as "Text" and matches *.txt and *.md. Without a bar the whole text is
  // both the name and the list.
  const size_t bar = text.find('|');
  if (bar != std::string::npos) {
    gtk_file_filter_set_name(filter, text.substr(0, bar).c_str());
    list = text.substr(bar + 1);
  } else {
    gtk_file_filter_set_name(filter, text.c_str());
  }
  size_t start = 0;
  // Each pass takes one item up to the next semicolon. For ".a;.b", of length 5, start goes 0, 3,
  // 6 and the loop ends. Empty items, and those that neither begin with a dot nor contain a slash,
  // add nothing to the filter.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos)
      end = list.size();
    const std::string item = list.substr(start, end - start);
    if (!item.empty() && item[0] == '.')
      gtk_file_filter_add_pattern(filter, ("*" + item).c_str());
    else if (item.find('/') != std::string::npos)
      gtk_file_filter_add_mime_type(filter, item.c_str());
    start = end + 1;
  }
  return filter;
}

// Runs for every way a dialog can end, cancelling by CancelFileDialogOf included. The signal
// carries the browser's id instead of a pointer, so a response without an entry in the map is
// simply ignored.
void OnResponse(GtkDialog* dialog, gint response, gpointer data) {
  const int browser_id = GPOINTER_TO_INT(data);
  auto it = OpenDialogs().find(browser_id);
  if (it == OpenDialogs().end())
    return;
  // The entry is copied and erased before the callback runs. If it were still listed, a callback
  // that opens the next dialog for the same browser would be refused.
  OpenDialog open = it->second;
  OpenDialogs().erase(it);

  std::vector<std::string> paths;
  // Kept as the answer when the chooser reports none of the known filters.
  int filter_index = open.selected_accept_filter;
  if (response == GTK_RESPONSE_ACCEPT) {
    // The caller owns both the list and the names in it, so each name is freed after copying and
    // the list itself afterwards.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      paths.push_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // Compared by pointer, so this has to happen before the dialog is destroyed together with its
    // filters.
    GtkFileFilter* chosen =
        gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(dialog));
    for (size_t i = 0; i < open.filters.size(); ++i) {
      if (open.filters[i] == chosen)
        filter_index = static_cast<int>(i);
    }
  }
  gtk_widget_destroy(open.dialog);
  Dismiss(open.callback, filter_index, paths);
}

}  // namespace

namespace cef_internal {

// The response signal is emitted synchronously: by the time this returns, OnResponse has erased
// the entry, destroyed the dialog and told the callback. The iterator must not be used after the
// call.
void CancelFileDialogOf(int browser_id) {
  auto it = OpenDialogs().find(browser_id);
  if (it != OpenDialogs().end())
    gtk_dialog_response(GTK_DIALOG(it->second.dialog), GTK_RESPONSE_CANCEL);
}

// The pointer is borrowed and good only until the dialog is answered.
GtkWidget* OpenFileDialog(int browser_id) {
  auto it = OpenDialogs().find(browser_id);
  return it == OpenDialogs().end() ? nullptr : it->second.dialog;
}

}  // namespace cef_internal

void CefBrowserHostImpl::RunFileDialog(
    FileDialogMode mode,
    const CefString& title,
    const CefString& default_file_path,
    const std::vector<CefString>& accept_filters,
    int selected_accept_filter,
    CefRefPtr<CefRunFileDialogCallback> callback) {
  // The arguments are copied into plain strings because the references may be gone by the time the
  // work runs on UI.
  DialogRequest request;
  request.mode = mode;
  request.title = title.ToString();
  request.default_file_path = default_file_path.ToString();
  for (const CefString& filter : accept_filters)
    request.accept_filters.push_back(filter.ToString());
  request.selected_accept_filter = selected_accept_filter;

  // The lambda is mutable because it writes the browser id into its own copy of the request.
  OnUI([request, callback](CefBrowserHostImpl* b) mutable {
    request.browser_id = b->identifier_;
    const int selected = request.selected_accept_filter;

    // A test's script is asked first, so it can answer even for a browser that is closed or
    // already has a dialog open.
    cef_internal::TestObserver* observer = cef_internal::GetTestObserver();
    std::vector<std::string> scripted_paths;
    int scripted_filter = 0;
    if (observer && observer->OnFileDialog(
                        request.browser_id, request.mode, request.title,
                        request.default_file_path, request.accept_filters,
                        selected, &scripted_paths, &scripted_filter)) {
      // Posted instead of called directly, as in the refusals below, so the callback does not run
      // inside this work.
      cef_internal::RunLaterOnMainLoop(
          [callback, scripted_filter, scripted_paths]() {
            Dismiss(callback, scripted_filter, scripted_paths);
          });
      return;
    }
    if (!b->window_) {
      // A closed browser shows no dialog; its caller hears a cancel.
      LOG(WARNING) << "File dialog refused: browser closed";
      cef_internal::RunLaterOnMainLoop(
          [callback]() { Dismiss(callback, 0, {}); });
      return;
    }
    // The map has room for one entry per browser; a second would overwrite the first and lose its
    // callback.
    if (OpenDialogs().count(b->identifier_)) {
      // One dialog per browser: the second is dismissed at once, as
      // cancelled, and the first stays open.
      LOG(WARNING) << "File dialog refused: one is already open";
      cef_internal::RunLaterOnMainLoop(
          [callback]() { Dismiss(callback, 0, {}); });
      return;
    }

    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    const char* accept = "_Open";
    // The mask removes flag bits such as the overwrite prompt, which would otherwise keep a save
    // request from matching FILE_DIALOG_SAVE. Opening one file and opening several both take the
    // default.
    switch (request.mode & FILE_DIALOG_TYPE_MASK) {
      case FILE_DIALOG_OPEN_FOLDER:
        action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
        accept = "_Select";
        break;
      case FILE_DIALOG_SAVE:
        action = GTK_FILE_CHOOSER_ACTION_SAVE;
        accept = "_Save";
        break;
      default:
        break;
    }
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.empty() ? nullptr : request.title.c_str(), b->window_,
        action, "_Cancel", GTK_RESPONSE_CANCEL, accept, GTK_RESPONSE_ACCEPT,
        nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(
        chooser,
        (request.mode & FILE_DIALOG_TYPE_MASK) == FILE_DIALOG_OPEN_MULTIPLE);
    gtk_file_chooser_set_do_overwrite_confirmation(
        chooser, (request.mode & FILE_DIALOG_OVERWRITEPROMPT_FLAG) != 0);
    const std::string& path = request.default_file_path;
    // A folder becomes the starting place. A save path such as /tmp/new.txt may not exist yet, so
    // it is split into folder /tmp and suggested name new.txt; the name is kept even when the
    // folder is missing. For opening, the path itself is selected.
    if (!path.empty()) {
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
      } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gchar* dir = g_path_get_dirname(path.c_str());
        gchar* base = g_path_get_basename(path.c_str());
        if (g_file_test(dir, G_FILE_TEST_IS_DIR))
          gtk_file_chooser_set_current_folder(chooser, dir);
        gtk_file_chooser_set_current_name(chooser, base);
        g_free(dir);
        g_free(base);
      } else {
        gtk_file_chooser_set_filename(chooser, path.c_str());
      }
    }
    OpenDialog open{dialog, callback, {}, selected};
    for (const std::string& text : request.accept_filters) {
      GtkFileFilter* filter = MakeFilter(text);
      gtk_file_chooser_add_filter(chooser, filter);
      open.filters.push_back(filter);
    }
    // An index outside the list, such as -1, selects no filter in the chooser.
    if (selected >= 0 && selected < static_cast<int>(open.filters.size()))
      gtk_file_chooser_set_filter(chooser, open.filters[selected]);
    // Stored before the dialog is connected and shown, because OnResponse ignores a response that
    // has no entry.
    OpenDialogs()[b->identifier_] = open;
    g_signal_connect(dialog, "response", G_CALLBACK(OnResponse),
                     GINT_TO_POINTER(b->identifier_));
    // Does not wait for the user: the work ends here and OnResponse delivers the answer later.
    gtk_widget_show(dialog);
  });
}
