// The default file dialog (scripted and real) and find-in-page.

#include <cstdio>
#include <fstream>

#include "include/cef_task.h"
#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_dialog.h"
#include "include/test/cef_test_threads.h"
#include "test_handler.h"
#include "test_support/scoped_temp_dir.h"

namespace cef_functional {
namespace {

// Opens file dialogs and runs find-in-page on a live browser view, then checks what comes back.
// Each dialog test passes a DialogCallback to RunFileDialog; the callback stores the answer, and
// the test polls it through WaitForCall before reading its fields. Some answers are scripted
// before the dialog is requested, while others come from a real chooser that has to be open before
// it can be answered. The fixture clears the recorded dialog requests and find calls before each
// test, because the tests compare exact record counts.
class DialogCallback : public CefRunFileDialogCallback {
 public:
  void OnFileDialogDismissed(
      int selected_accept_filter,
      const std::vector<CefString>& file_paths) override {
    ++calls;
    on_ui = CefCurrentlyOn(TID_UI);
    filter = selected_accept_filter;
    // Keeps only the latest answer, so a repeated call shows up in the counter and not as extra
    // paths.
    paths.clear();
    for (const CefString& path : file_paths)
      paths.push_back(path);
  }

  // A count and not a flag, so that a test can tell a second answer from the first.
  int calls = 0;
  bool on_ui = false;
  // Starts at -1, which differs from the 0 that a cancelled dialog reports, so an untouched value
  // is not mistaken for an answer.
  int filter = -1;
  std::vector<std::string> paths;

 private:
  IMPLEMENT_REFCOUNTING(DialogCallback);
};

class DialogTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    cef_test::ClearFileDialogRequests();
    cef_test::ClearFindCalls();
    browser_ = handler_->CreateBrowser(
        "data:text/html,<title>Dialogs</title><p>find me, find me</p>");
    ASSERT_TRUE(handler_->WaitForTitle("Dialogs"));
  }
  void TearDown() override {
    // The fixture's reference goes before the base class tears down, so the test no longer holds
    // the browser while that runs.
    browser_ = nullptr;
    BrowserTest::TearDown();
  }

  // Returns as soon as one call has arrived, or false after kTimeoutMs. It does not show that no
  // further call follows; tests that care wait a little longer and check the count.
  bool WaitForCall(CefRefPtr<DialogCallback> callback) {
    return cef_test::WaitUntil([&]() { return callback->calls > 0; },
                               kTimeoutMs);
  }

  CefRefPtr<CefBrowser> browser_;
};

TEST_F(DialogTest, ScriptedAnswersReachTheCallbackOnceOnUI) {
  const struct {
    const char* name;
    std::vector<std::string> answer;
    int filter;
  } cases[] = {
      {"two files", {"/tmp/a.txt", "/tmp/b.txt"}, 1},
      {"cancel", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The script applies to the next dialog, so it has to be set before RunFileDialog. An empty
    // answer list stands for cancelling.
    if (c.answer.empty())
      cef_test::CancelNextFileDialog();
    else
      cef_test::AnswerNextFileDialog(c.answer, c.filter);
    CefRefPtr<DialogCallback> callback = new DialogCallback();
    browser_->GetHost()->RunFileDialog(FILE_DIALOG_OPEN_MULTIPLE, "Pick",
                                       "/tmp", {".txt", "image/*"}, 1,
                                       callback.get());
    // Held until later, never answered inside the call.
    EXPECT_EQ(callback->calls, 0);
    ASSERT_TRUE(WaitForCall(callback));
    // The condition never holds, so this waits the full 100 ms and gives a wrong second call time
    // to show up in the count.
    cef_test::WaitUntil([]() { return false; }, 100);
    EXPECT_EQ(callback->calls, 1);
    EXPECT_TRUE(callback->on_ui);
    EXPECT_EQ(callback->paths, c.answer);
    // The request always preselects filter 1. The first case answers 1, but the cancelled one
    // reports 0, so the value comes from the answer and is not an echo of the request.
    EXPECT_EQ(callback->filter, c.filter);
  }
  auto requests = cef_test::FileDialogRequests();
  // One record for each pass of the loop. The check is fatal because the lines below index into
  // the list.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].browser_id, browser_->GetIdentifier());
  EXPECT_EQ(requests[0].mode, FILE_DIALOG_OPEN_MULTIPLE);
  EXPECT_EQ(requests[0].title, "Pick");
  EXPECT_EQ(requests[0].default_file_path, "/tmp");
  EXPECT_EQ(requests[0].accept_filters,
            (std::vector<std::string>{".txt", "image/*"}));
  EXPECT_EQ(requests[0].selected_accept_filter, 1);
}

TEST_F(DialogTest, RealDialogAnswersWithTheChosenFile) {
  // In a folder of its own, which the chooser reads quickly.
  tessaline_test::ScopedTempDir folder("cef_dialog");
  const std::string path = (folder.path() / "choice.txt").string();
  // The temporary stream closes at the end of this statement, so the file is complete on disk
  // before the dialog opens.
  std::ofstream(path) << "chosen";
  CefRefPtr<DialogCallback> callback = new DialogCallback();
  browser_->GetHost()->RunFileDialog(FILE_DIALOG_OPEN, "", "", {}, 0,
                                     callback.get());
  // The second request below only tests a refusal if the first dialog is already showing.
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return cef_test::IsFileDialogOpen(browser_->GetIdentifier()); },
      kTimeoutMs));

  // A second request while it is open is answered at once as cancelled
  // (and its callback released), and the first stays.
  CefRefPtr<DialogCallback> second = new DialogCallback();
  browser_->GetHost()->RunFileDialog(FILE_DIALOG_OPEN, "", "", {}, 0,
                                     second.get());
  ASSERT_TRUE(WaitForCall(second));
  EXPECT_TRUE(second->paths.empty());
  // The call can arrive before the browser lets go of the callback, so the release is polled for.
  // One reference left means only the local variable still holds it.
  ASSERT_TRUE(
      cef_test::WaitUntil([&]() { return second->HasOneRef(); }, kTimeoutMs));
  EXPECT_TRUE(cef_test::IsFileDialogOpen(browser_->GetIdentifier()));
  EXPECT_EQ(callback->calls, 0);

  // A file the chooser cannot show is not chosen: the answer says so and the
  // dialog stays open, rather than "Open" being pressed on nothing (which the
  // chooser ignores, leaving the caller to wait).
  EXPECT_FALSE(cef_test::AnswerOpenFileDialog(
      browser_->GetIdentifier(), {(folder.path() / "missing.txt").string()}));
  EXPECT_TRUE(cef_test::IsFileDialogOpen(browser_->GetIdentifier()));
  EXPECT_EQ(callback->calls, 0);

  ASSERT_TRUE(
      cef_test::AnswerOpenFileDialog(browser_->GetIdentifier(), {path}));
  ASSERT_TRUE(WaitForCall(callback));
  EXPECT_EQ(callback->paths, std::vector<std::string>{path});
  EXPECT_FALSE(cef_test::IsFileDialogOpen(browser_->GetIdentifier()));
}

TEST_F(DialogTest, ClosingTheBrowserCancelsItsOpenDialog) {
  // Not the shared temporary folder, which the chooser would start reading.
  tessaline_test::ScopedTempDir folder("cef_dialog");
  CefRefPtr<DialogCallback> callback = new DialogCallback();
  browser_->GetHost()->RunFileDialog(FILE_DIALOG_SAVE, "Save",
                                     (folder.path() / "out.txt").string(), {},
                                     0, callback.get());
  ASSERT_TRUE(cef_test::WaitUntil(
      [&]() { return cef_test::IsFileDialogOpen(browser_->GetIdentifier()); },
      kTimeoutMs));
  ASSERT_TRUE(CloseAndWait(browser_));
  // The local reference keeps the callback alive after the browser is gone, so an answer sent
  // during closing still has somewhere to land.
  ASSERT_TRUE(WaitForCall(callback));
  EXPECT_EQ(callback->calls, 1);
  EXPECT_TRUE(callback->paths.empty());
}

TEST_F(DialogTest, FindAndStopFindingAreRecorded) {
  // The two searches differ only in the last argument, which is recorded as find_next: false for a
  // new search, true for the continued one.
  browser_->GetHost()->Find(0, "find me", true, false, false);
  browser_->GetHost()->Find(0, "find me", true, false, true);
  browser_->GetHost()->StopFinding(true);
  cef_test::WaitUntil([]() { return false; }, 100);
  auto calls = cef_test::FindCalls();
  // Exactly three records in call order: two searches, then the stop. The indexes below rely on
  // that order.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].browser_id, browser_->GetIdentifier());
  EXPECT_FALSE(calls[0].stop);
  EXPECT_EQ(calls[0].identifier, 0);
  EXPECT_EQ(calls[0].text, "find me");
  EXPECT_TRUE(calls[0].forward);
  EXPECT_FALSE(calls[0].match_case);
  EXPECT_FALSE(calls[0].find_next);
  EXPECT_TRUE(calls[1].find_next);
  EXPECT_TRUE(calls[2].stop);
  EXPECT_TRUE(calls[2].clear_selection);
}

}  // namespace
}  // namespace cef_functional
