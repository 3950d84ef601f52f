// Crashes for the tests of StagedReplacement and the installs and removals
// that use it: a piece of work runs in a child process that ends itself right
// before a chosen step, as a crash at that moment would end the bootstrap.
// Steps are counted from 0 across every commit and removal the work makes.
// The caller installs StagedReplacement::testHooks first; these set only its
// `beforeStep`.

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

inline std::function<void()>& atCrash() {
  static std::function<void()> action;
  return action;
}

// The number of steps that `work` takes when nothing stops it.
inline int countCommitSteps(const std::function<void()>& work) {
  stepCount() = 0;
  StagedReplacement::testHooks->beforeStep = [](int) { ++stepCount(); };
  work();
  StagedReplacement::testHooks->beforeStep = nullptr;
  return stepCount();
}

// Runs `work` in a child process that ends before step `step`, after running
// `partly` there (what a crash in the middle of that step would have done);
// true when the child ended there (and not otherwise).
inline bool crashBeforeStep(int step,
                            const std::function<void()>& work,
                            const std::function<void()>& partly = nullptr) {
  crashStep() = step;
  stepCount() = 0;
  atCrash() = partly;
  StagedReplacement::testHooks->beforeStep = [](int) {
    if (stepCount()++ != crashStep())
      return;
    if (atCrash())
      atCrash()();
    _exit(0);
  };
  const pid_t child = fork();
  if (child == 0) {
    work();
    _exit(1);
  }
  StagedReplacement::testHooks->beforeStep = nullptr;
  atCrash() = nullptr;
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child)
    return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testing_support

#endif  // BOOTSTRAP_TESTS_SUPPORT_CRASHSIMULATION_H_
