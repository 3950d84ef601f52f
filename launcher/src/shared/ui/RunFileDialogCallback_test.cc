// The reply of a closed file dialog: the chosen paths, or the chosen file's
// contents read on the FILE thread.

#include "shared/ui/RunFileDialogCallback.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "include/test/cef_test_log.h"
#include "include/test/cef_test_recording_browser.h"
#include "include/test/cef_test_threads.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

// The id the page's renderer gave the dialog; every reply carries it.
constexpr int kDialogId = 7;

class RunFileDialogCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = temp.path();
    page = cef_test::RecordingBrowser::Create();
  }

  // Dismisses a dialog of the given kind with `paths` and returns the one
  // reply's arguments.
  CefRefPtr<CefListValue> Dismiss(bool readFile,
                                  int filter,
                                  const std::vector<std::string>& paths) {
    page->ClearMessages();
    CefRefPtr<RunFileDialogCallback> callback(
        new RunFileDialogCallback(page.get(), readFile, kDialogId));
    callback->OnFileDialogDismissed(
        filter, std::vector<CefString>(paths.begin(), paths.end()));
    callback = nullptr;  // the FILE task holds its own reference
    EXPECT_TRUE(page->WaitForMessages(1, 10000));
    EXPECT_TRUE(cef_test::FlushThread(TID_FILE));
    std::vector<cef_test::SentMessage> sent = page->messages();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty())
      return CefListValue::Create();
    EXPECT_EQ(sent[0].name, "open_file_dialog_callback");
    EXPECT_EQ(sent[0].target, PID_RENDERER);
    return sent[0].arguments;
  }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    std::ofstream(path.string(), std::ios::binary) << bytes;
    return path.string();
  }

  cef_test::ScopedBrowserThreads threads;
  tessaline_test::ScopedTempDir temp{"dialog"};
  fs::path dir;
  CefRefPtr<cef_test::RecordingBrowser> page;
};

TEST_F(RunFileDialogCallbackTest, PathsComeBackInTheDialogsOrder) {
  for (bool readFile : {false, true}) {
    SCOPED_TRACE(readFile);
    // Cancelled.
    CefRefPtr<CefListValue> reply = Dismiss(readFile, 2, {});
    EXPECT_EQ(page->messages()[0].json, "[2,false,[],7]");
    // Several: also with contents asked for, only the paths.
    reply = Dismiss(readFile, 1, {"/c/3", "/a/1", "/b/2"});
    EXPECT_EQ(page->messages()[0].json,
              "[1,false,[\"/c/3\",\"/a/1\",\"/b/2\"],7]");
  }
  Dismiss(false, 0, {"/only"});
  EXPECT_EQ(page->messages()[0].json, "[0,false,[\"/only\"],7]");
}

TEST_F(RunFileDialogCallbackTest, ContentsOfSmallAndEmptyFiles) {
  const std::string bytes(
      "0123\0\xff"
      "6789",
      10);
  const std::string small = Write("small.bin", bytes);
  CefRefPtr<CefListValue> reply = Dismiss(true, 3, {small});
  ASSERT_EQ(reply->GetSize(), 5u);
  EXPECT_EQ(
      reply->GetInt(process_messages::open_file_dialog_callback::kContentsId),
      kDialogId);
  EXPECT_EQ(reply->GetInt(0), 3);
  EXPECT_TRUE(reply->GetBool(1));
  EXPECT_EQ(reply->GetString(2).ToString(), small);
  ASSERT_EQ(reply->GetType(3), VTYPE_BINARY);
  CefRefPtr<CefBinaryValue> binary = reply->GetBinary(3);
  ASSERT_EQ(binary->GetSize(), 10u);
  std::string read(10, ' ');
  EXPECT_EQ(binary->GetData(&read[0], read.size(), 0), 10u);
  EXPECT_EQ(read, bytes);
  EXPECT_NE(page->messages()[0].thread, std::this_thread::get_id())
      << "read on the FILE thread";

  // A file of zero bytes: no binary value can be empty, so index 3 is null
  // (the renderer gives the page an empty text).
  const std::string empty = Write("empty.txt", "");
  reply = Dismiss(true, 0, {empty});
  EXPECT_EQ(reply->GetSize(), 5u);
  EXPECT_EQ(reply->GetType(3), VTYPE_NULL);
  EXPECT_EQ(
      reply->GetInt(process_messages::open_file_dialog_callback::kContentsId),
      kDialogId);
  EXPECT_TRUE(reply->GetBool(1));
  EXPECT_EQ(reply->GetString(2).ToString(), empty);
}

// A file that cannot be read, or one over the cap, is answered as a cancel
// and logged; the cap is checked before anything is read.
TEST_F(RunFileDialogCallbackTest, UnreadableAndOverCapFilesAnswerAsCancelled) {
  const std::string atCap = (dir / "at-cap.bin").string();
  const std::string overCap = (dir / "over-cap.bin").string();
  ASSERT_EQ(truncate(Write("at-cap.bin", "").c_str(),
                     RunFileDialogCallback::MAX_READ_SIZE),
            0);
  ASSERT_EQ(truncate(Write("over-cap.bin", "").c_str(),
                     RunFileDialogCallback::MAX_READ_SIZE + 1),
            0);
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  CefRefPtr<CefListValue> reply = Dismiss(true, 0, {atCap});
  ASSERT_EQ(reply->GetType(3), VTYPE_BINARY);
  EXPECT_EQ(reply->GetBinary(3)->GetSize(),
            static_cast<size_t>(RunFileDialogCallback::MAX_READ_SIZE));

  struct Case {
    std::string path;
    std::string logged;
  } cases[] = {
      {overCap, "\"" + overCap + "\": it has 16777217 bytes"},
      {(dir / "missing").string(),
       "\"" + (dir / "missing").string() + "\": No such file or directory"},
      {dir.string(), "\"" + dir.string() + "\": Is a directory"},
      {fifo, "\"" + fifo + "\": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    cef_test::ScopedLogCapture log;
    Dismiss(true, 1, {c.path});
    EXPECT_EQ(page->messages()[0].json, "[1,false,[],7]");
    EXPECT_TRUE(log.Contains("Couldn't read file " + c.logged))
        << (log.messages().empty() ? "" : log.messages()[0]);
  }
}

}  // namespace
