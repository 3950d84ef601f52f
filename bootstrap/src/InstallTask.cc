#include "InstallTask.h"

#include <atomic>

#include "LogFile.h"
#include "TaskFactory.h"
#include "TaskRunner.h"
#include "Window.h"

InstallTask::InstallTask(std::string firstLine,
                         std::shared_ptr<Task> next,
                         std::shared_ptr<Task> fallback,
                         LogFile& log,
                         TaskFactory& factory)
    : Task(log, factory),
      firstLine(std::move(firstLine)),
      next(std::move(next)),
      fallback(std::move(fallback)) {}

InstallTask::Outcome InstallTask::failed(bool none,
                                         const std::string& firstInstallMessage,
                                         const std::string& updateMessage) {
  return Outcome(Outcome::kShowFailure,
                 none ? firstInstallMessage : updateMessage, none);
}

bool InstallTask::run(TaskRunner& runner,
                      Platform* platform,
                      Window& window,
                      Settings& settings,
                      std::shared_ptr<Task>) {
  log << firstLine << std::endl;
  // Shared with the close callback, which may come from the window's own
  // thread and outlive this run.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  window.setOnClose([cancelled] { *cancelled = true; });
  const bool unpacked = unpack(platform, window, settings);
  window.setOnClose(nullptr);
  const bool closed = *cancelled;

  const Outcome outcome = install(unpacked, closed, platform, settings);
  switch (outcome.then) {
    case Outcome::kEndRun:
      return false;
    case Outcome::kShowFailure:
      // The message ends the run.
      runner.addTaskNext(
          factory.createFailMessageTask(outcome.message, outcome.firstInstall),
          shared_from_this());
      return true;
    case Outcome::kGoOn:
      break;
  }
  if (!closed && next)
    runner.addTaskNext(next, shared_from_this());
  else if (fallback)
    runner.addTaskNext(fallback, shared_from_this());
  return true;
}
