// A fixture for the tests of the tasks: settings on a test tree (which is
// also the working directory), the real factory and runner, a recording
// window, a platform that records its message boxes, and a loopback server.

#ifndef BOOTSTRAP_TESTS_SUPPORT_TASKFIXTURE_H_
#define BOOTSTRAP_TESTS_SUPPORT_TASKFIXTURE_H_

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "DefualtTaskFactory.h"
#include "LogFile.h"
#include "Settings.h"
#include "TaskRunner.h"
#include "TaskTestSupport.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "content_server.h"

namespace testing_support {

inline bool isExecutable(const std::string& path) {
  return (boost::filesystem::status(path).permissions() &
          boost::filesystem::owner_exe) != 0;
}

// Records its message boxes; closes `closeWhileUnpacking` (when set) as a
// user would while a zip archive is unpacked, and `closeWhileDecoding` while
// an ".lzma" download is decoded.
class MessageRecordingPlatform : public TestPlatform {
 public:
  using TestPlatform::TestPlatform;
  void showMessageBox(std::string message, Settings&) override {
    messages.push_back(message);
  }
  bool unpackLZMA(const std::string& source,
                  const std::string& target) override {
    if (closeWhileDecoding)
      closeWhileDecoding->notifyClose();
    return TestPlatform::unpackLZMA(source, target);
  }
  bool unpackZip(const std::string& source,
                 const std::string& target) override {
    if (closeWhileUnpacking)
      closeWhileUnpacking->notifyClose();
    return TestPlatform::unpackZip(source, target);
  }
  std::vector<std::string> messages;
  Window* closeWhileUnpacking = nullptr;
  Window* closeWhileDecoding = nullptr;
};

class TaskFixture : public testing::Test {
 protected:
  TaskFixture()
      : cwd_(temp_.path()),
        log_(temp_ / "nativelog.txt", false, false),
        platform_(log_, temp_ / "appdata", temp_.path()),
        factory_(log_) {
    writeFile(temp_ / "exe", "me");
    args_ = {"/p", "--nativeExecutable", temp_ / "exe"};
    settings_ = std::make_unique<Settings>(&platform_, args_);
    platformPointer_ = &platform_;
    runner_ =
        std::make_unique<TaskRunner>(platformPointer_, window_, *settings_);
    EXPECT_TRUE(server_.Start());
  }

  std::string logText() { return readFile(temp_ / "nativelog.txt"); }
  bool contains(const std::string& text) {
    return logText().find(text) != std::string::npos;
  }

  ScopedTempDir temp_;
  ScopedCurrentDirectory cwd_;
  LogFile log_;
  MessageRecordingPlatform platform_;
  Platform* platformPointer_ = nullptr;
  std::vector<std::string> args_;
  std::unique_ptr<Settings> settings_;
  RecordingWindow window_;
  DefualtTaskFactory factory_;
  std::unique_ptr<TaskRunner> runner_;
  tessaline_test::ContentServer server_;
};

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_SUPPORT_TASKFIXTURE_H_
