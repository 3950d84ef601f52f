// Starts the launcher jar with the installed Java runtime and waits for it.

#ifndef BOOTSTRAP_SRC_STARTJARTASK_H_
#define BOOTSTRAP_SRC_STARTJARTASK_H_

#include <list>
#include <string>

#include "Task.h"

class StartJarTask : public Task {
 public:
  StartJarTask(LogFile& log, TaskFactory& factory) : Task(log, factory) {}

  // Always true; a failed start queues the runtime's failure message, and a
  // missing jar the jar's.
  bool run(TaskRunner& runner,
           Platform* platform,
           Window& window,
           Settings& settings,
           std::shared_ptr<Task> other) override;

  // The Java command line, without the executable.
  static std::list<std::string> javaArguments(Platform* platform,
                                              Settings& settings);
};

#endif  // BOOTSTRAP_SRC_STARTJARTASK_H_
