// Stand-ins for the task framework's tests: a window that records what it is
// told, and a factory that builds nothing.

#ifndef BOOTSTRAP_TESTS_SUPPORT_TASKTESTSUPPORT_H_
#define BOOTSTRAP_TESTS_SUPPORT_TASKTESTSUPPORT_H_

#include <mutex>
#include <string>
#include <vector>

#include "File.h"
#include "Task.h"
#include "TaskFactory.h"
#include "Window.h"

namespace testing_support {

// Records every call as one line; calls may come from any thread.
class RecordingWindow : public Window {
 public:
  // The base gets no window pointer of its own. The overrides below only add a line and never call
  // the base, so a test sees just what it was told.
  RecordingWindow() : Window(nullptr) {}
  void setProgress(int percent) override {
    // The number is kept as given, with no range check: setProgress(40) is stored as "progress 40"
    // and setProgress(-1) as "progress -1".
    add("progress " + std::to_string(percent));
  }
  void setTitle(std::string text) override { add("title " + text); }
  void setText(std::string text) override { add("text " + text); }
  void prepare() override { add("prepare"); }
  void setIndeterminate(bool on) override {
    add(on ? "indeterminate" : "determinate");
  }

  // Returns a copy made under the lock, so a test can walk through it while other threads go on
  // recording.
  std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  // The caller builds the text before the lock is taken, so the mutex covers only the append.
  // Lines from several threads stand in the order in which they got the mutex.
  void add(std::string line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(line));
  }
  // Guards calls_. It is not recursive, so code that holds it must not call add() or calls().
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Each method ignores its arguments and returns an empty pointer, so a result must be tested
// before it is dereferenced.
class NullTaskFactory : public TaskFactory {
 public:
  std::shared_ptr<Task> createCheckConfigurationTask() override {
    return nullptr;
  }
  // The two tasks passed in are neither run nor stored; the references held by these parameters
  // end with the call.
  std::shared_ptr<Task> createDownloadFileTask(const std::string&,
                                               const std::string&,
                                               const std::string&,
                                               int,
                                               const std::string&,
                                               std::shared_ptr<Task>,
                                               std::shared_ptr<Task>) override {
    return nullptr;
  }
  std::shared_ptr<Task> createFailMessageTask(const std::string&,
                                              bool) override {
    return nullptr;
  }
  std::shared_ptr<Task> createInstallJavaTask(const std::string&,
                                              const File&,
                                              std::shared_ptr<Task>,
                                              std::shared_ptr<Task>) override {
    return nullptr;
  }
  std::shared_ptr<Task> createInstallLauncherLibraryTask(
      std::shared_ptr<Task>,
      std::shared_ptr<Task>) override {
    return nullptr;
  }
  std::shared_ptr<Task> createInstallLauncherJarTask(
      const std::string&,
      std::shared_ptr<Task>,
      std::shared_ptr<Task>) override {
    return nullptr;
  }
  std::shared_ptr<Task> createStartLibraryTask() override { return nullptr; }
  std::shared_ptr<Task> createStartJarTask() override { return nullptr; }
  std::shared_ptr<Task> createUpdateLauncherTask(
      const std::string&,
      std::shared_ptr<Task>) override {
    return nullptr;
  }
  // The text is dropped, not logged.
  std::shared_ptr<Task> createWarnLogTask(const std::string&) override {
    return nullptr;
  }
};

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_SUPPORT_TASKTESTSUPPORT_H_
