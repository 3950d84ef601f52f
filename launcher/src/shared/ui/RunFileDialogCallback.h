// The outcome of one file dialog that a page opened ("open_file_dialog"):
// sends the single "open_file_dialog_callback" reply to the window that
// asked, with the chosen paths or, when the page asked for a file's
// contents, with the path and the file's bytes, read on CEF's FILE thread.
//
// The client handler makes one per request and hands it to the browser
// host's RunFileDialog, which holds it until the dialog closes and calls
// OnFileDialogDismissed once, on the UI thread; the FILE-thread read holds
// its own reference. Fields never change after construction.

#ifndef LAUNCHER_SRC_SHARED_UI_RUNFILEDIALOGCALLBACK_H_
#define LAUNCHER_SRC_SHARED_UI_RUNFILEDIALOGCALLBACK_H_

#include <cstdint>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "include/cef_browser.h"
#include "shared/ProcessMessages.h"

class RunFileDialogCallback : public CefRunFileDialogCallback {
 public:
  // The reply; its arguments are laid out in shared/ProcessMessages.h
  // (process_messages::open_file_dialog_callback), the dialog's id among
  // them.
  static constexpr auto& MESSAGE_NAME =
      process_messages::kOpenFileDialogCallback;
  // The largest file whose contents are sent to the page (16 MiB): the
  // whole file travels as one value through the renderer into JavaScript.
  static const int64_t MAX_READ_SIZE;

  // `readFile`: the page asked for the chosen file's contents ("read_file");
  // `dialogId`: the request's id, which every reply carries.
  RunFileDialogCallback(CefRefPtr<CefBrowser> browser,
                        bool readFile,
                        int dialogId);

  // CefRunFileDialogCallback methods:
  // With `readFile` and exactly one path, reads it on the FILE thread and
  // replies from there; otherwise replies at once with the paths (none when
  // cancelled).
  void OnFileDialogDismissed(int selectedFilter,
                             const std::vector<CefString>& paths) override;

  // FILE thread. Replies [filter, true, path, bytes, id] (the bytes as a
  // binary value; null for a file of zero bytes, which no binary value can
  // hold), or, when the file cannot be opened as a regular file or is
  // larger than MAX_READ_SIZE, logs an ERROR and replies as for a cancel.
  void ReadFile(int selectedFilter, boost::filesystem::path path) const;

 private:
  // [filter, false, paths, id].
  void SendPaths(int selectedFilter,
                 const std::vector<boost::filesystem::path>& paths) const;

  const CefRefPtr<CefBrowser> browser;
  const bool readFile;
  const int dialogId;

  IMPLEMENT_REFCOUNTING(RunFileDialogCallback);
};

#endif  // LAUNCHER_SRC_SHARED_UI_RUNFILEDIALOGCALLBACK_H_
