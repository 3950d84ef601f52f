// A child process: a program started with its arguments, its standard output
// optionally going into a pipe, and a termination handler called once when
// it has ended.
//
// The child inherits the parent's environment, working directory, standard
// input and standard error. It receives no other descriptor of the parent,
// whether or not that descriptor is close-on-exec, and it starts with
// SIGPIPE at its default action and no signal blocked, whatever the
// launching thread has set.
//
// A launched task keeps itself alive until its termination handler has
// returned, so the owner may let go of it while the child runs: the child is
// neither stopped nor detached from its handlers.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TASK_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TASK_H_

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Pipe.h"

namespace foundation {

enum class TaskTerminationReason {
  kExit = 1,            // The program ended with an exit status.
  kUncaughtSignal = 2,  // A signal ended it; the status is the signal number.
};

class Task : public std::enable_shared_from_this<Task> {
 public:
  // Called once, on a thread of the task's own, after the child has ended
  // and its status is known. The task stays alive during the call.
  using TerminationHandler = std::function<void(Task&)>;

  static std::shared_ptr<Task> create();
  ~Task();

  // Setters take effect at launch().
  void setLaunchPath(std::string path);
  std::string launchPath() const;
  // The arguments after the program itself; the child's argument 0 is the
  // launch path.
  void setArguments(std::vector<std::string> arguments);
  std::vector<std::string> arguments() const;
  // The pipe whose writing end becomes the child's standard output; the
  // parent's copy of that end is closed at launch.
  void setStandardOutput(std::shared_ptr<Pipe> pipe);
  std::shared_ptr<Pipe> standardOutput() const;
  void setTerminationHandler(TerminationHandler handler);

  // Starts the child. False, with the reason in `error`, when there is no
  // launch path, the task was launched before, or the system cannot run the
  // program (missing, not executable, no resources); the termination
  // handler is then never called. May throw std::system_error when no
  // thread can be made, before anything has started.
  bool launch(std::string* error);

  bool isRunning() const;
  // 0 before launch.
  pid_t processIdentifier() const;
  // After the end: the exit status, or the signal number (see
  // terminationReason()). -1 when the status could not be collected
  // because something else in the process reaped the child.
  int terminationStatus() const;
  TaskTerminationReason terminationReason() const;

 private:
  enum class State { kNew, kRunning, kEnded };

  Task() = default;
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;

  void WaitForExit(pid_t pid);

  mutable std::mutex mu_;  // Guards every member.
  std::string launch_path_;
  std::vector<std::string> arguments_;
  std::shared_ptr<Pipe> standard_output_;
  TerminationHandler termination_handler_;
  State state_ = State::kNew;
  pid_t pid_ = 0;
  int status_ = 0;
  TaskTerminationReason reason_ = TaskTerminationReason::kExit;
};

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_TASK_H_
