/*
 * Shows one message box and ends the run by returning false, so entries still in the queue are not
 * started.
 */
#include "FailMessageTask.h"

#include "Platform.h"

// The task's own message wins over that of `other`, which may be null.
std::string FailMessageTask::chooseText(const Task& task,
                                        const std::shared_ptr<Task>& other) {
  if (!task.message.empty())
    return task.message;
  if (other && !other->message.empty())
    return other->message;
  return "Unknown error";
}

bool FailMessageTask::run(TaskRunner&,
                          Platform* platform,
                          Window&,
                          Settings& settings,
                          std::shared_ptr<Task> other) {
  platform->showMessageBox(chooseText(*this, other), settings);
  return false;
}
