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

class RunFileDialogCallback : public CefRunFileDialogCallback {
 public:
  static const char MESSAGE_NAME[];
  // The dialog's id, which the page's renderer draws for each
  // "open_file_dialog" and which its reply carries back: the renderer hands
  // a reply only to the request of the same id, so that a dialog whose page
  // has gone never answers the page that came after it. Where it stands in
  // the request, in a reply with paths and in one with contents.
  static constexpr size_t REQUEST_ID_INDEX = 6;
  static constexpr size_t PATHS_REPLY_ID_INDEX = 3;
  static constexpr size_t CONTENTS_REPLY_ID_INDEX = 4;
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
