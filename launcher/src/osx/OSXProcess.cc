#include "osx/OSXProcess.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

#include <boost/filesystem/operations.hpp>

#include "foundation/Pipe.h"

namespace {

// The bounds of the drain after the exit: more than a pipe holds (64 KiB by
// default, 1 MiB at most without privileges), and a time that reading and
// handling that much takes even on a busy machine.
constexpr size_t kMaxDrainedBytes = 1 << 20;
constexpr std::chrono::seconds kDrainTime(2);

}  // namespace

std::shared_ptr<Process> Process::Create(boost::filesystem::path executable,
                                         std::vector<std::string> arguments) {
  boost::filesystem::path resolved = boost::filesystem::canonical(
      executable, boost::filesystem::current_path());
  return std::make_shared<OSXProcess>(std::move(resolved),
                                      std::move(arguments));
}

OSXProcess::OSXProcess(boost::filesystem::path executable,
                       std::vector<std::string> arguments)
    : executable(std::move(executable)), arguments(std::move(arguments)) {}

OSXProcess::~OSXProcess() = default;

bool OSXProcess::Launched() const {
  return task && task->processIdentifier() > 0;
}

bool OSXProcess::Start(std::string& error) {
  if (Launched()) {
    error = "The game process has already been started";
    return false;
  }
  std::weak_ptr<OSXProcess> weak_process = weak_from_this();
  if (weak_process.expired()) {
    error = "The game process is not held by a shared pointer";
    return false;
  }

  task = foundation::Task::create();
  task->setLaunchPath(executable.string());
  task->setArguments(arguments);
  // Standard input, standard error, the working directory and the
  // environment are the launcher's own.
  std::shared_ptr<foundation::Pipe> output = foundation::Pipe::pipe();
  if (!output) {
    error = "Couldn't create a pipe for the game's output: " +
            std::generic_category().message(errno);
    return false;
  }
  task->setStandardOutput(output);
  output->fileHandleForReading()->setReadabilityHandler(
      [weak_process](foundation::FileHandle& handle) {
        HandleOutput(weak_process, handle);
      });
  task->setTerminationHandler([weak_process](foundation::Task& ended) {
    HandleTermination(weak_process, ended);
  });
  if (task->launch(&error))
    return true;
  // The task never runs; the reader would otherwise wait on the pipe for
  // good.
  output->fileHandleForReading()->setReadabilityHandler(nullptr);
  return false;
}

bool OSXProcess::OnClose(std::function<void(int)> callback,
                         std::string& error) {
  if (Launched()) {
    error = "The game process has already been started";
    return false;
  }
  onClose = std::move(callback);
  return true;
}

bool OSXProcess::TrackGameLog(std::string& error,
                              std::function<void(std::string)> callback) {
  if (Launched()) {
    error = "The game process has already been started";
    return false;
  }
  onOutput = std::move(callback);
  return true;
}

boost::filesystem::path OSXProcess::GetExecutable() const {
  return executable;
}

// static
void OSXProcess::HandleOutput(const std::weak_ptr<OSXProcess>& weak_process,
                              foundation::FileHandle& output) {
  // Read also when nobody listens any more: a full pipe would stop the game.
  std::string chunk = output.availableData();
  if (chunk.empty())
    return;  // The end of the output.
  // The bytes go on as the pipe gave them, valid UTF-8 or not: a chunk may
  // end inside a character, which the reader of the output joins with the
  // next chunk.
  std::shared_ptr<OSXProcess> process = weak_process.lock();
  if (process && process->onOutput)
    process->onOutput(std::move(chunk));
}

// static
void OSXProcess::HandleTermination(
    const std::weak_ptr<OSXProcess>& weak_process,
    foundation::Task& task) {
  // Only the task is used to find the pipe: the process may be gone.
  std::shared_ptr<foundation::Pipe> pipe = task.standardOutput();
  std::shared_ptr<foundation::FileHandle> output =
      pipe ? pipe->fileHandleForReading() : nullptr;
  // Waits for a chunk being delivered; no chunk follows from the reader.
  if (output)
    output->setReadabilityHandler(nullptr);

  std::shared_ptr<OSXProcess> process = weak_process.lock();
  // What the game wrote just before its end and the reader has not taken
  // yet comes before the exit. That is at most what the pipe holds, but a
  // process the game left behind may share the pipe and keep writing, so
  // the drain is bounded in time and amount; what such a process writes
  // afterwards is dropped with the pipe, which is closed here.
  if (output) {
    const auto deadline = std::chrono::steady_clock::now() + kDrainTime;
    size_t drained = 0;
    while (drained < kMaxDrainedBytes &&
           std::chrono::steady_clock::now() < deadline) {
      std::string rest = output->availableData();
      if (rest.empty())
        break;
      drained += rest.size();
      if (process && process->onOutput)
        process->onOutput(std::move(rest));
    }
    output->closeFile();
  }
  // The exit callback may release the last other reference to the process;
  // `process` keeps it until this returns, and nothing follows the call.
  if (process && process->onClose)
    process->onClose(task.terminationStatus());
}
