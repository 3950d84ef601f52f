// Crashes for the tests of StagedReplacement and the installs that use it: a
// piece of work runs in a child process that ends itself right before a
// chosen step of a commit, as a crash at that moment would end the
// bootstrap. The caller installs StagedReplacement::testHooks first; these
// set only its `beforeStep`.

#ifndef BOOTSTRAP_TESTS_SUPPORT_CRASHSIMULATION_H_
#define BOOTSTRAP_TESTS_SUPPORT_CRASHSIMULATION_H_

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "StagedReplacement.h"

namespace testing_support {

inline int& crashStep() {
  static int step = -1;
  return step;
}

inline int& stepCount() {
  static int count = 0;
  return count;
}

// The number of commit steps that `work` takes when nothing stops it.
inline int countCommitSteps(const std::function<void()>& work) {
  stepCount() = 0;
  StagedReplacement::testHooks->beforeStep = [](int) { ++stepCount(); };
  work();
  StagedReplacement::testHooks->beforeStep = nullptr;
  return stepCount();
}

// Runs `work` in a child process that ends before commit step `step`; true
// when the child ended there (and not otherwise).
inline bool crashBeforeStep(int step, const std::function<void()>& work) {
  crashStep() = step;
  StagedReplacement::testHooks->beforeStep = [](int at) {
    if (at == crashStep())
      _exit(0);
  };
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(1);
  }
  StagedReplacement::testHooks->beforeStep = nullptr;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_SUPPORT_CRASHSIMULATION_H_
