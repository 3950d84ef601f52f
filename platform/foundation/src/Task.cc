#include "foundation/Task.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace foundation {

namespace {

// The child's start-up: standard output onto the pipe, every other
// descriptor above standard error closed, SIGPIPE at its default action and
// an empty signal mask (exec keeps an ignored SIGPIPE and a blocked mask,
// which a game that writes to a closed socket or waits for signals would
// inherit from whichever launcher thread started it).
class SpawnOptions {
 public:
  SpawnOptions()
      : actions_ready_(posix_spawn_file_actions_init(&actions_) == 0),
        attributes_ready_(posix_spawnattr_init(&attributes_) == 0) {}
  ~SpawnOptions() {
    if (actions_ready_)
      posix_spawn_file_actions_destroy(&actions_);
    if (attributes_ready_)
      posix_spawnattr_destroy(&attributes_);
    if (moved_fd_ >= 0)
      close(moved_fd_);
  }
  SpawnOptions(const SpawnOptions&) = delete;
  SpawnOptions& operator=(const SpawnOptions&) = delete;

  // 0, or the errno that prevents the launch. `output_fd` is -1 when the
  // child keeps the parent's standard output.
  int Prepare(int output_fd) {
    if (!actions_ready_ || !attributes_ready_)
      return ENOMEM;
    if (output_fd >= 0) {
      // Duplicating a descriptor onto itself would leave it close-on-exec,
      // and one below 3 may be a standard stream the child keeps: move it.
      if (output_fd <= STDERR_FILENO) {
        moved_fd_ = fcntl(output_fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (moved_fd_ < 0)
          return errno;
        output_fd = moved_fd_;
      }
      if (int error = posix_spawn_file_actions_adddup2(&actions_, output_fd,
                                                       STDOUT_FILENO))
        return error;
    }
    if (int error = posix_spawn_file_actions_addclosefrom_np(&actions_,
                                                             STDERR_FILENO + 1))
      return error;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t none;
    sigemptyset(&none);
    if (int error = posix_spawnattr_setsigdefault(&attributes_, &defaults))
      return error;
    if (int error = posix_spawnattr_setsigmask(&attributes_, &none))
      return error;
    return posix_spawnattr_setflags(
        &attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  const bool actions_ready_;
  const bool attributes_ready_;
  int moved_fd_ = -1;
};

}  // namespace

std::shared_ptr<Task> Task::create() {
  return std::shared_ptr<Task>(new Task());
}

Task::~Task() = default;

void Task::setLaunchPath(std::string path) {
  std::lock_guard<std::mutex> lock(mu_);
  launch_path_ = std::move(path);
}

std::string Task::launchPath() const {
  std::lock_guard<std::mutex> lock(mu_);
  return launch_path_;
}

void Task::setArguments(std::vector<std::string> arguments) {
  std::lock_guard<std::mutex> lock(mu_);
  arguments_ = std::move(arguments);
}

std::vector<std::string> Task::arguments() const {
  std::lock_guard<std::mutex> lock(mu_);
  return arguments_;
}

void Task::setStandardOutput(std::shared_ptr<Pipe> pipe) {
  std::lock_guard<std::mutex> lock(mu_);
  standard_output_ = std::move(pipe);
}

std::shared_ptr<Pipe> Task::standardOutput() const {
  std::lock_guard<std::mutex> lock(mu_);
  return standard_output_;
}

void Task::setTerminationHandler(TerminationHandler handler) {
  std::lock_guard<std::mutex> lock(mu_);
  termination_handler_ = std::move(handler);
}

bool Task::launch(std::string* error) {
  std::unique_lock<std::mutex> lock(mu_);
  if (state_ != State::kNew) {
    *error = "The task has already been launched";
    return false;
  }
  if (launch_path_.empty()) {
    *error = "The task has no launch path";
    return false;
  }

  std::vector<char*> argv;
  argv.reserve(arguments_.size() + 2);
  argv.push_back(const_cast<char*>(launch_path_.c_str()));
  for (const std::string& argument : arguments_)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnOptions options;
  int output_fd =
      standard_output_
          ? standard_output_->fileHandleForWriting()->fileDescriptor()
          : -1;
  int failure = options.Prepare(output_fd);

  // The waiter exists before the child does, so that a thread the system
  // refuses leaves no child behind that nobody waits for.
  std::promise<pid_t> spawned;
  std::thread waiter(
      [self = shared_from_this(), child = spawned.get_future()]() mutable {
        pid_t pid = child.get();
        if (pid > 0)
          self->WaitForExit(pid);
      });

  pid_t pid = 0;
  if (!failure) {
    failure = posix_spawn(&pid, launch_path_.c_str(), options.actions(),
                          options.attributes(), argv.data(), environ);
  }
  if (failure) {
    spawned.set_value(0);
    const std::string path = launch_path_;
    lock.unlock();
    waiter.join();
    *error = "Couldn't launch \"" + path +
             "\": " + std::generic_category().message(failure);
    return false;
  }

  pid_ = pid;
  state_ = State::kRunning;
  std::shared_ptr<Pipe> output = standard_output_;
  spawned.set_value(pid);
  waiter.detach();
  lock.unlock();
  // The child has its own copy; the parent's would keep the pipe from ever
  // reaching its end.
  if (output)
    output->fileHandleForWriting()->closeFile();
  return true;
}

void Task::WaitForExit(pid_t pid) {
  int wait_status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);

  TerminationHandler handler;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (waited < 0) {
      status_ = -1;
      reason_ = TaskTerminationReason::kExit;
    } else if (WIFSIGNALED(wait_status)) {
      status_ = WTERMSIG(wait_status);
      reason_ = TaskTerminationReason::kUncaughtSignal;
    } else {
      status_ = WEXITSTATUS(wait_status);
      reason_ = TaskTerminationReason::kExit;
    }
    state_ = State::kEnded;
    // Called once; whatever it holds goes with this call.
    handler = std::move(termination_handler_);
    termination_handler_ = nullptr;
  }
  if (handler)
    handler(*this);
}

bool Task::isRunning() const {
  std::lock_guard<std::mutex> lock(mu_);
  return state_ == State::kRunning;
}

pid_t Task::processIdentifier() const {
  std::lock_guard<std::mutex> lock(mu_);
  return pid_;
}

int Task::terminationStatus() const {
  std::lock_guard<std::mutex> lock(mu_);
  return status_;
}

TaskTerminationReason Task::terminationReason() const {
  std::lock_guard<std::mutex> lock(mu_);
  return reason_;
}

}  // namespace foundation
