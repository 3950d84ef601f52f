#include "shared/game/ProgressPhase.h"

#include <exception>

#include <boost/asio/error.hpp>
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
  // that no handler keeps the phase alive. A tick whose wait fired before
  // the end runs now as cancelled.
  phase->ended_ = true;
  boost::system::error_code ignored;
  phase->timer_.cancel(ignored);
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
    phase->timer_.cancel(ignored);
    phase->loop.stop();
  });
}

// static
void ProgressPhase::ScheduleTick(
    std::shared_ptr<ProgressPhase> phase,
    boost::posix_time::time_duration period,
    std::function<void(const boost::system::error_code&)> handler) {
  phase->timer_.expires_from_now(period);
  // Cancelling the timer misses a wait that has already fired: its handler
  // is queued, and may run only after the end.
  phase->timer_.async_wait(
      [phase, handler](const boost::system::error_code& error) {
        handler(phase->ended_ ? boost::system::error_code(
                                    boost::asio::error::operation_aborted)
                              : error);
      });
}
