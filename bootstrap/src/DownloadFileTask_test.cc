/*
 * Runs real downloads from the fixture's server through the task queue and checks what follows
 * each outcome. Marker tasks stand in for the follow-ups and for an entry planned earlier, so the
 * recorded names show both which branch was taken and its place in the queue. The last test covers
 * the progress display by itself.
 */
#include "DownloadFileTask.h"

#include <gtest/gtest.h>

#include <thread>

#include <boost/filesystem.hpp>

#include "ArchiveFixtures.h"
#include "TaskFixture.h"
#include "WarnLogTask.h"

namespace {

using testing_support::readFile;

// Records that it ran and what its `other` was.
class MarkerTask : public Task {
 public:
  // `ran` is kept as a reference to the fixture's list, so all markers of a test write to one
  // record in the order they run.
  MarkerTask(LogFile& log,
             TaskFactory& factory,
             std::vector<std::string>& ran,
             std::string name)
      : Task(log, factory), ran(ran), name(std::move(name)) {}
  bool run(TaskRunner&,
           Platform*,
           Window&,
           Settings&,
           std::shared_ptr<Task> other) override {
    // A "<" means that the marker had an `other`, followed by that task's message: "next<" is a
    // successor whose predecessor left no message, while plain "planned" had none.
    ran.push_back(name + (other ? "<" + other->message : ""));
    return true;
  }
  std::vector<std::string>& ran;
  std::string name;
};

class DownloadFileTaskTest : public testing_support::TaskFixture {
 protected:
  std::shared_ptr<Task> marker(const std::string& name) {
    return std::make_shared<MarkerTask>(log_, factory_, ran_, name);
  }
  // Queues a download of `path` into "dl.bin" and runs the queue; answers
  // whether the run went through to its end.
  void download(const std::string& path,
                const std::string& sha1,
                int tries = 3) {
    runner_->addTask(factory_.createDownloadFileTask(
                         server_.Url(path), temp_ / "dl.bin", "Downloading x",
                         tries, sha1, marker("next"), marker("fallback")),
                     nullptr);
    // Queued behind the download in advance; a follow-up recorded before it proves that
    // addTaskNext() went ahead of the queue.
    runner_->addTask(marker("planned"), nullptr);
    runner_->runTasks(nullptr);
  }

  std::vector<std::string> ran_;
};

// Goes through a temporary file because File hashes what is on disk; the folder is gone once the
// result is returned.
std::string sha1Of(const std::string& content) {
  testing_support::ScopedTempDir dir;
  testing_support::writeFile(dir / "f", content);
  return File(dir / "f").getSHA1();
}

TEST_F(DownloadFileTaskTest, AMatchingHashQueuesNextRightAfterItself) {
  std::string content = testing_support::pseudoRandomBytes(300000);
  server_.AddFile("/f", content);
  // A SHA-1 names the same bytes in either case.
  std::string expected = sha1Of(content);
  // Upper case differs from what getSHA1() gives, so the test passes only if the comparison
  // ignores case.
  for (char& c : expected)
    c = static_cast<char>(toupper(c));
  download("/f", expected);
  EXPECT_EQ(ran_, (std::vector<std::string>{"next<", "planned"}));
  EXPECT_EQ(readFile(temp_ / "dl.bin"), content);
  EXPECT_EQ(server_.RequestCount("/f"), 1);
  std::vector<std::string> calls = window_.calls();
  // Stops the test before the indexing below if the window saw too few calls.
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "prepare");
  EXPECT_EQ(calls[1], "title Downloading x");
}

TEST_F(DownloadFileTaskTest, WrongOrEmptyHashFailsEveryTryAndRemovesTheFile) {
  for (const std::string& expected : {std::string(40, '0'), std::string()}) {
    SCOPED_TRACE(expected);
    ran_.clear();
    // Each expected hash gets its own count, so the three requests checked below belong to this
    // round alone.
    server_.ResetObservations();
    // One byte short of 1024, so the logged size comes out as 0 kB, and plain letters, so the data
    // line is written.
    server_.AddFile("/page", std::string(1023, 'h'));
    runner_ =
        std::make_unique<TaskRunner>(platformPointer_, window_, *settings_);
    download("/page", expected);
    EXPECT_EQ(ran_, (std::vector<std::string>{"fallback<", "planned"}));
    EXPECT_EQ(server_.RequestCount("/page"), 3);
    EXPECT_FALSE(boost::filesystem::exists(temp_ / "dl.bin"));
    EXPECT_TRUE(
        contains("Hash of download was " + sha1Of(std::string(1023, 'h'))));
    EXPECT_TRUE(contains("Hash expected was " + expected + "\n"));
    EXPECT_TRUE(contains("We tried to download file to " + temp_ / "dl.bin"));
    EXPECT_TRUE(contains("Failed to download, hash mismatch\n"));
    EXPECT_TRUE(contains("Size of downloaded file: 0 kB\n"));
    EXPECT_TRUE(
        contains("Data of downloaded file starts width: \"hhhhhhhhhh\""
                 " - Possibly bad proxy :(\n"));
  }
}

TEST_F(DownloadFileTaskTest, BinaryDataAddsNoDataLine) {
  // The third byte, 0x83, is 131 and so not plain text. The length 7 counts three escaped bytes
  // and the four letters of "rest".
  server_.AddFile("/bin", std::string("\x01\x02\x83rest", 7));
  download("/bin", std::string(40, '0'), 1);
  EXPECT_TRUE(contains("Size of downloaded file: 0 kB\n"));
  EXPECT_FALSE(contains("Data of downloaded file"));
}

TEST_F(DownloadFileTaskTest, AnErrorStatusFailsTheTryAndItsMessageIsKept) {
  server_.SetStatus("/gone", 404, "not here");
  // The expected hash is that of the error body itself, so only the 404 can make the two tries
  // fail.
  auto task = factory_.createDownloadFileTask(
      server_.Url("/gone"), temp_ / "dl.bin", "t", 2, sha1Of("not here"),
      marker("next"), factory_.createWarnLogTask(""));
  runner_->addTask(task, nullptr);
  runner_->runTasks(nullptr);
  EXPECT_EQ(server_.RequestCount("/gone"), 2);
  EXPECT_EQ(task->message, "Failed to download");
  // The warning task has no text of its own and logs the message of the download. Comparing the
  // whole log also shows that no hash lines were written for an error status.
  EXPECT_EQ(logText(),
            "\xEF\xBB\xBF"
            "Failed to download\n");  // The warning.
  EXPECT_FALSE(boost::filesystem::exists(temp_ / "dl.bin"));
  EXPECT_TRUE(ran_.empty());
}

TEST_F(DownloadFileTaskTest, ClosingTheWindowEndsTheRun) {
  server_.AddFile("/slow", std::string(100000, 's'));
  // The body stops after 1000 of 100000 bytes, which holds send() until the window is closed.
  server_.SetStallInBody("/slow", 1000,
                         tessaline_test::ContentServer::kForever);
  // Closing needs its own thread because download() blocks. The handler is set before send(), so
  // once the server has seen the request there is something to abort; the pause lets the transfer
  // get going.
  std::thread closer([this] {
    if (server_.WaitForRequests("/slow", 1, std::chrono::seconds(10))) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      window_.notifyClose();
    }
  });
  download("/slow", sha1Of(std::string(100000, 's')));
  closer.join();
  server_.ReleaseAll();
  EXPECT_TRUE(ran_.empty());  // Neither the fallback nor the planned entry.
  // Two tries were left, but an abort is not repeated.
  EXPECT_EQ(server_.RequestCount("/slow"), 1);
  EXPECT_FALSE(boost::filesystem::exists(temp_ / "dl.bin"));
  EXPECT_TRUE(platform_.messages.empty());
  window_.notifyClose();  // After the run: touches nothing.
}

// The same byte count gives 99 percent and "1.00 / 1.00 MB", because one display truncates and the
// other rounds.
TEST(DownloadProgressTest, TruncatesThePercentage) {
  EXPECT_EQ(DownloadFileTask::progressPercent(999999, 1000000), 99);
  EXPECT_EQ(DownloadFileTask::progressText(999999, 1000000), "1.00 / 1.00 MB");
  EXPECT_EQ(DownloadFileTask::progressPercent(500000, 1000000), 50);
  EXPECT_EQ(DownloadFileTask::progressText(2500000, 10000000),
            "2.50 / 10.00 MB");
}

}  // namespace
