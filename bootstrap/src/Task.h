// One step of the task framework's queue. Tasks are made by a TaskFactory,
// always held by std::shared_ptr, and run once their queue entry is reached.

#ifndef BOOTSTRAP_SRC_TASK_H_
#define BOOTSTRAP_SRC_TASK_H_

#include <memory>
#include <string>

class LogFile;
class Platform;
class Settings;
class TaskFactory;
class TaskRunner;
class Window;

class Task : public std::enable_shared_from_this<Task> {
 public:
  Task(LogFile& log, TaskFactory& factory) : log(log), factory(factory) {}
  virtual ~Task() = default;

  // True lets the runner go on with the next entry, false ends the run.
  // `other` is the task on whose behalf this one was queued, or empty.
  virtual bool run(TaskRunner& runner,
                   Platform* platform,
                   Window& window,
                   Settings& settings,
                   std::shared_ptr<Task> other) = 0;

  // Describes the task's failure; a message task without a text of its own
  // shows the one of the task it was queued for.
  std::string message;

 protected:
  LogFile& log;
  TaskFactory& factory;
};

#endif  // BOOTSTRAP_SRC_TASK_H_
