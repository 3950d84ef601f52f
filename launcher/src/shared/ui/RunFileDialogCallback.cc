/*
 * Turns the dismissal of a file dialog into one reply message for the browser given at
 * construction. OnFileDialogDismissed runs first and either answers at once through SendPaths or
 * posts ReadFile to the FILE thread. ReadFile then answers with the contents itself, or falls back
 * to SendPaths with an empty list on failure, so each route ends in a single send. The boolean
 * after the filter tells the two reply layouts apart.
 */
#include "shared/ui/RunFileDialogCallback.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "include/base/cef_bind.h"
#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/cef_stream.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "shared/ui/PageRequest.h"

// Where each value of the reply stands.
namespace fields = process_messages::open_file_dialog_callback;

// The limit is inclusive: a file of 16777216 bytes is still sent, one of 16777217 is refused.
const int64_t RunFileDialogCallback::MAX_READ_SIZE = 16 * 1024 * 1024;

RunFileDialogCallback::RunFileDialogCallback(CefRefPtr<CefBrowser> browser,
                                             bool readFile,
                                             int dialogId)
    : browser(std::move(browser)), readFile(readFile), dialogId(dialogId) {}

void RunFileDialogCallback::OnFileDialogDismissed(
    int selectedFilter,
    const std::vector<CefString>& paths) {
  std::vector<boost::filesystem::path> chosen;
  for (const CefString& path : paths)
    chosen.emplace_back(path.ToString());
  // No path (a cancel) or several paths go to SendPaths even when contents were asked for, since
  // the contents reply has room for one file only.
  if (readFile && chosen.size() == 1) {
    // Binding `this` takes a reference, which keeps the object alive until the task has run; the
    // path is bound by value because `chosen` ends with this call.
    CefPostTask(TID_FILE, base::Bind(&RunFileDialogCallback::ReadFile, this,
                                     selectedFilter, chosen.front()));
    return;
  }
  SendPaths(selectedFilter, chosen);
}

void RunFileDialogCallback::ReadFile(int selectedFilter,
                                     boost::filesystem::path path) const {
  CefRefPtr<CefStreamReader> reader =
      CefStreamReader::CreateForFile(path.string());
  if (!reader) {
    // PLOG appends the text of the current system error, so no call that may change it should come
    // between the failure and this line.
    PLOG(ERROR) << "Couldn't read file " << path;
    SendPaths(selectedFilter, {});
    return;
  }
  // Stays -1 when the seek to the end fails, so the one check below covers that as well as a
  // failing Tell. That check also rewinds; without it the read would start at the end of the file.
  int64_t size = -1;
  if (reader->Seek(0, SEEK_END) == 0)
    size = reader->Tell();
  if (size < 0 || reader->Seek(0, SEEK_SET) != 0) {
    PLOG(ERROR) << "Couldn't read file " << path;
    SendPaths(selectedFilter, {});
    return;
  }
  // Checked before anything is allocated for it.
  if (size > MAX_READ_SIZE) {
    LOG(ERROR) << "Couldn't read file " << path << ": it has " << size
               << " bytes, more than the " << MAX_READ_SIZE
               << " a page may read";
    SendPaths(selectedFilter, {});
    return;
  }
  // The nothrow form turns a failed allocation into null, which is answered below instead of
  // throwing on the FILE thread. The extra byte is never sent, as the reply takes only `read`
  // bytes.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size + 1]);
  if (!buffer) {
    LOG(ERROR) << "Couldn't read file " << path << ": out of memory";
    SendPaths(selectedFilter, {});
    return;
  }
  // A file that shrank meanwhile gives the bytes that were there.
  const size_t read =
      size > 0 ? reader->Read(buffer.get(), 1, static_cast<size_t>(size)) : 0;

  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(MESSAGE_NAME);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(fields::kSelectedFilter, selectedFilter);
  arguments->SetBool(fields::kHasContents, true);
  arguments->SetString(fields::kPath, path.string());
  // No binary value can be empty: a file of zero bytes has null there, and
  // the renderer gives the page an empty text for it.
  if (read > 0)
    arguments->SetBinary(fields::kContents,
                         CefBinaryValue::Create(buffer.get(), read));
  else
    arguments->SetNull(fields::kContents);
  // The id has its own index constant per layout: it stands at 4 here, after path and contents,
  // but at 3 in SendPaths.
  arguments->SetInt(fields::kContentsId, dialogId);
  PageRequest::Send(browser, reply);
}

void RunFileDialogCallback::SendPaths(
    int selectedFilter,
    const std::vector<boost::filesystem::path>& paths) const {
  CefRefPtr<CefProcessMessage> reply = CefProcessMessage::Create(MESSAGE_NAME);
  CefRefPtr<CefListValue> arguments = reply->GetArgumentList();
  arguments->SetInt(fields::kSelectedFilter, selectedFilter);
  arguments->SetBool(fields::kHasContents, false);
  CefRefPtr<CefListValue> list = CefListValue::Create();
  for (size_t i = 0; i < paths.size(); ++i)
    list->SetString(i, paths[i].string());
  // The list is filled before this call because SetList hands its ownership to the arguments,
  // after which `list` must no longer be used.
  arguments->SetList(fields::kPaths, list);
  arguments->SetInt(fields::kPathsId, dialogId);
  PageRequest::Send(browser, reply);
}
