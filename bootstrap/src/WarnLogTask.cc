/*
 * Logs the text that FailMessageTask::chooseText picks from this task and `other`, using neither
 * window nor platform.
 */
#include "WarnLogTask.h"

#include "FailMessageTask.h"
#include "LogFile.h"

bool WarnLogTask::run(TaskRunner&,
                      Platform*,
                      Window&,
                      Settings&,
                      std::shared_ptr<Task> other) {
  log << FailMessageTask::chooseText(*this, other) << std::endl;
  return true;
}
