// The task queue: runs its entries in order until one answers false or the
// end is reached. A running task may append entries or insert one that runs
// right after itself. Entries are never removed before the runner ends.

#ifndef BOOTSTRAP_SRC_TASKRUNNER_H_
#define BOOTSTRAP_SRC_TASKRUNNER_H_

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class Platform;
class Settings;
class Task;
class Window;

class TaskRunner {
 public:
  TaskRunner(Platform*& platform, Window& window, Settings& settings);

  void addTask(std::shared_ptr<Task> task, std::shared_ptr<Task> other);
  // Inserts after the running entry (after the first one when no run is in
  // progress): of two such insertions the later one runs first.
  void addTaskNext(std::shared_ptr<Task> task, std::shared_ptr<Task> other);
  // Runs the queue from its first entry; the argument is not used.
  void runTasks(std::shared_ptr<Task>);

  const std::vector<std::pair<std::shared_ptr<Task>, std::shared_ptr<Task>>>&
  getTasks() const {
    return tasks;
  }

 private:
  std::vector<std::pair<std::shared_ptr<Task>, std::shared_ptr<Task>>> tasks;
  Platform* platform;
  size_t current;
  Window& window;
  Settings& settings;
};

#endif  // BOOTSTRAP_SRC_TASKRUNNER_H_
