#include "shared/game/ProgressPhase.h"

#include <exception>

#include <boost/thread/thread.hpp>

// static
bool ProgressPhase::Run(std::shared_ptr<ProgressPhase> phase,
                        const std::function<void()>& firstTick,
                        std::function<void()> work,
                        FailFunction fail,
                        const std::string& what) {
  firstTick();

  boost::thread worker;
  try {
    worker = boost::thread([phase, work, fail, what] {
      try {
        work();
      } catch (const std::exception& e) {
        phase->failed = true;
        fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
                 .WithDetails(what + ": " + e.what()));
      } catch (...) {
        phase->failed = true;
        fail(LaunchError(LaunchErrors::INTERNAL_ERROR).WithDetails(what));
      }
      End(phase);
    });
  } catch (const std::exception& e) {
    phase->failed = true;
    fail(LaunchError(LaunchErrors::INTERNAL_ERROR)
             .WithDetails(what +
                          ": couldn't start a worker thread: " + e.what()));
  }

  std::exception_ptr loopError;
  if (worker.joinable()) {
    try {
      phase->loop.run();
    } catch (...) {
      loopError = std::current_exception();
      phase->failed = true;
    }
    // The worker goes on after a failing tick; a start tried again must not
    // meet it, so the phase ends only with it.
    worker.join();
  }

  // Run what is left (the cancelled tick, an end posted after a stop), so
  // that no handler keeps the phase alive.
  boost::system::error_code ignored;
  phase->timer.cancel(ignored);
  do {
    phase->loop.restart();
  } while (phase->loop.poll(ignored) > 0);

  if (loopError)
    std::rethrow_exception(loopError);
  return !phase->failed;
}

// static
void ProgressPhase::End(std::shared_ptr<ProgressPhase> phase) {
  phase->loop.post([phase] {
    boost::system::error_code ignored;
    phase->timer.cancel(ignored);
    phase->loop.stop();
  });
}
