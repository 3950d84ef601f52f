/*
 * Checks the order in which TaskRunner runs its entries, when it stops, and where entries added
 * before or during a run end up. Each test queues recording tasks, some with an action that
 * changes the queue while it runs, and then compares the shared record with the expected order.
 */
#include "TaskRunner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "LogFile.h"
#include "Settings.h"
#include "Task.h"
#include "TaskTestSupport.h"
#include "TestPlatform.h"
#include "TestSupport.h"

namespace {

// A task that records its name and the name of its `other`, runs an action
// and answers a fixed result.
class RecordingTask : public Task {
 public:
  RecordingTask(LogFile& log,
                std::vector<std::string>& record,
                std::string name,
                bool result = true,
                std::function<void(TaskRunner&, RecordingTask&)> action = {})
      : Task(log, factory_),
        record(record),
        name(std::move(name)),
        result(result),
        action(std::move(action)) {}

  bool run(TaskRunner& runner,
           Platform*,
           Window&,
           Settings&,
           std::shared_ptr<Task> other) override {
    std::string entry = name;
    // The cast holds because these tests queue only RecordingTask objects.
    if (other)
      entry += "<" + static_cast<RecordingTask&>(*other).name;
    record.push_back(entry);
    if (action)
      action(runner, *this);
    return result;
  }

  // Static, because the base class takes a reference to it before the members of the task are
  // constructed.
  static testing_support::NullTaskFactory factory_;
  std::vector<std::string>& record;
  std::string name;
  bool result;
  std::function<void(TaskRunner&, RecordingTask&)> action;
};

testing_support::NullTaskFactory RecordingTask::factory_;

// Members are constructed in the order of their declaration, whatever the initializer list says.
// The folder must come before the platform, the platform before the settings, and `platform_`
// before the runner, which copies that pointer in its constructor.
class TaskRunnerTest : public testing::Test {
 protected:
  TaskRunnerTest()
      : cwd_(temp_.path()),
        log_("", false, true),
        testPlatform_(log_, temp_ / "appdata", temp_.path()),
        args_{"/p"},
        settings_(&testPlatform_, args_),
        runner_(platform_, window_, settings_) {}

  std::shared_ptr<RecordingTask> make(
      const std::string& name,
      bool result = true,
      std::function<void(TaskRunner&, RecordingTask&)> action = {}) {
    // Tasks must be owned by a std::shared_ptr, or shared_from_this() in the actions would fail.
    return std::make_shared<RecordingTask>(log_, record_, name, result,
                                           std::move(action));
  }

  testing_support::ScopedTempDir temp_;
  testing_support::ScopedCurrentDirectory cwd_;
  LogFile log_;
  TestPlatform testPlatform_;
  std::vector<std::string> args_;
  Settings settings_;
  Platform* platform_ = &testPlatform_;
  testing_support::RecordingWindow window_;
  TaskRunner runner_;
  std::vector<std::string> record_;
};

TEST_F(TaskRunnerTest, RunsEntriesInOrderWithTheirOther) {
  auto a = make("a");
  runner_.addTask(a, nullptr);
  runner_.addTask(make("b"), a);
  runner_.addTask(make("c"), nullptr);
  runner_.runTasks(nullptr);
  EXPECT_EQ(record_, (std::vector<std::string>{"a", "b<a", "c"}));
}

// The append itself succeeds, so the queue holds three entries (a, b, appended) although only the
// first has run.
TEST_F(TaskRunnerTest, FalseStopsTheRunAlsoBeforeAppendedEntries) {
  runner_.addTask(make("a", false,
                       [this](TaskRunner& runner, RecordingTask& self) {
                         runner.addTask(make("appended"),
                                        self.shared_from_this());
                       }),
                  nullptr);
  runner_.addTask(make("b"), nullptr);
  runner_.runTasks(nullptr);
  EXPECT_EQ(record_, (std::vector<std::string>{"a"}));
  EXPECT_EQ(runner_.getTasks().size(), 3u);
}

// While "a" runs, both insertions go to index 1, so "next2" pushes "next1" back. The queue becomes
// a, next2, next1, b, c, appended.
TEST_F(TaskRunnerTest, AppendedRunLastInsertedRightAfterTheRunningTask) {
  runner_.addTask(
      make("a", true,
           [this](TaskRunner& runner, RecordingTask& self) {
             runner.addTask(make("appended"), self.shared_from_this());
             runner.addTaskNext(make("next1"), self.shared_from_this());
             // The later insertion runs first.
             runner.addTaskNext(make("next2"), nullptr);
           }),
      nullptr);
  runner_.addTask(make("b"), nullptr);
  runner_.addTask(make("c"), nullptr);
  runner_.runTasks(nullptr);
  EXPECT_EQ(record_, (std::vector<std::string>{"a", "next2", "next1<a", "b",
                                               "c", "appended<a"}));
}

// "b" runs at index 1, so the new entry goes to index 2 and moves "c" to 3.
TEST_F(TaskRunnerTest, InsertedByALaterTaskRunsRightAfterThatTask) {
  runner_.addTask(make("a"), nullptr);
  runner_.addTask(make("b", true,
                       [this](TaskRunner& runner, RecordingTask&) {
                         runner.addTaskNext(make("afterB"), nullptr);
                       }),
                  nullptr);
  runner_.addTask(make("c"), nullptr);
  runner_.runTasks(nullptr);
  EXPECT_EQ(record_, (std::vector<std::string>{"a", "b", "afterB", "c"}));
}

// The entry is inserted at index 1, but the false answer ends the loop before the index moves on.
TEST_F(TaskRunnerTest, AStoppingTaskStopsBeforeItsInsertedEntry) {
  runner_.addTask(make("a", false,
                       [this](TaskRunner& runner, RecordingTask&) {
                         runner.addTaskNext(make("fallback"), nullptr);
                       }),
                  nullptr);
  runner_.runTasks(nullptr);
  EXPECT_EQ(record_, (std::vector<std::string>{"a"}));
}

// With no run in progress the index is 0. The first insertion finds an empty queue and lands at 0;
// the second finds two entries and lands at 1, before "b".
TEST_F(TaskRunnerTest, InsertBeforeARunGoesAfterTheFirstEntry) {
  runner_.addTaskNext(make("only"), nullptr);  // Empty queue: at the end.
  runner_.addTask(make("b"), nullptr);
  runner_.addTaskNext(make("second"), nullptr);
  runner_.runTasks(nullptr);
  EXPECT_EQ(record_, (std::vector<std::string>{"only", "second", "b"}));
}

// Entries stay in the queue after they have run, and each run sets the index back to 0.
TEST_F(TaskRunnerTest, ASecondRunStartsAgainAtTheFirstEntry) {
  runner_.addTask(make("a"), nullptr);
  runner_.addTask(make("b"), nullptr);
  runner_.runTasks(nullptr);
  runner_.runTasks(nullptr);
  EXPECT_EQ(record_, (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(TaskRunnerTest, ARunningTaskSurvivesTheGrowthOfTheQueue) {
  std::weak_ptr<Task> watched;
  {
    // The local pointer ends with this block, which leaves the queue as the owner. The hundred
    // appended entries make the vector reallocate while "a" is still running, so the runner must
    // hold its own copy of the pointer.
    auto a = make("a", true, [this](TaskRunner& runner, RecordingTask& self) {
      for (int i = 0; i < 100; ++i)
        runner.addTask(make("x" + std::to_string(i)), nullptr);
      // Still intact after the vector has reallocated.
      record_.push_back("still " + self.name);
    });
    watched = a;
    runner_.addTask(a, nullptr);
  }
  runner_.runTasks(nullptr);
  ASSERT_GE(record_.size(), 2u);
  EXPECT_EQ(record_[1], "still a");
  // "a", "still a" and the hundred appended tasks.
  EXPECT_EQ(record_.size(), 102u);
  EXPECT_FALSE(watched.expired());  // The queue keeps its share.
}

}  // namespace
