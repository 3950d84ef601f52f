/*
 * Keeps the tasks in a vector and walks it by index, so that entries can be added during a run.
 */
#include "TaskRunner.h"

#include "Task.h"

// The pointer is copied here, so it must be set before the runner is built.
TaskRunner::TaskRunner(Platform*& platform, Window& window, Settings& settings)
    : platform(platform), current(0), window(window), settings(settings) {}

void TaskRunner::addTask(std::shared_ptr<Task> task,
                         std::shared_ptr<Task> other) {
  tasks.emplace_back(std::move(task), std::move(other));
}

void TaskRunner::addTaskNext(std::shared_ptr<Task> task,
                             std::shared_ptr<Task> other) {
  // With entry 1 of 3 running this gives 2; with the last one running, or an empty queue, it gives
  // the end.
  size_t at = current + 1 < tasks.size() ? current + 1 : tasks.size();
  tasks.emplace(tasks.begin() + static_cast<std::ptrdiff_t>(at),
                std::move(task), std::move(other));
}

void TaskRunner::runTasks(std::shared_ptr<Task>) {
  current = 0;
  while (current < tasks.size()) {
    // Copies: the vector may grow (and move its elements) during the call.
    std::shared_ptr<Task> task = tasks[current].first;
    std::shared_ptr<Task> other = tasks[current].second;
    if (!task->run(*this, platform, window, settings, other))
      return;
    ++current;
  }
}
