// One phase of a game start that reports progress while it works: the client
// starter's download and extraction phases. A worker thread does the phase's
// work while the pipeline thread runs an event loop, whose timer sends the
// page a progress dictionary at every tick; the worker ends the phase by
// stopping the loop. A tick arms the timer again through ScheduleTick, so that
// one whose wait fires as the phase ends runs as cancelled.
//
// Shared through std::shared_ptr by the pipeline thread, the worker and the
// pending tick, each of which keeps it alive while it needs it. The loop and
// the timer belong to the pipeline thread (the worker only posts to the
// loop); `failed` is set by either side.

#ifndef LAUNCHER_SRC_SHARED_GAME_PROGRESSPHASE_H_
#define LAUNCHER_SRC_SHARED_GAME_PROGRESSPHASE_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_service.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/system/error_code.hpp>

#include "shared/game/LaunchError.h"

class ProgressPhase {
 public:
  // What the worker is at, which it replaces while the tick reads it: the
  // file being downloaded, the name of the jar being extracted.
  template <typename T>
  class Slot {
   public:
    void Set(T value) {
      std::lock_guard<std::mutex> hold(mutex_);
      value_ = std::move(value);
    }
    T Get() const {
      std::lock_guard<std::mutex> hold(mutex_);
      return value_;
    }

   private:
    mutable std::mutex mutex_;
    T value_{};
  };

  // Reports a failure of the phase to the page (worker or pipeline thread).
  using FailFunction = std::function<void(LaunchError)>;

  ProgressPhase() : timer_(loop) {}

  // Pipeline thread. Calls `firstTick` (which sends the first progress and
  // arms the timer), runs `work` on a worker thread of its own and the loop
  // on this thread until the worker has ended, then runs what is left of the
  // loop (the cancelled tick, an end posted after a stop) so that no handler
  // keeps the phase alive. The worker ends the phase however `work` ends; an
  // exception from `work`, or a worker that cannot be started, is reported
  // through `fail` as an INTERNAL_ERROR whose details begin with `what`. An
  // exception from a tick is thrown on once the worker has ended. True when
  // no side set `failed`.
  static bool Run(std::shared_ptr<ProgressPhase> phase,
                  const std::function<void()>& firstTick,
                  std::function<void()> work,
                  FailFunction fail,
                  const std::string& what);

  // The end of a phase, from its worker: cancels the timer and stops the loop
  // through a task posted to the loop (the timer is not the worker's to
  // touch).
  static void End(std::shared_ptr<ProgressPhase> phase);

  // Pipeline thread, from a tick: arms the timer to call `handler` after
  // `period`; the wait holds the phase until `handler` has run. A wait that
  // completes once the phase has ended (it fired just before the end, and its
  // handler was queued behind it) reaches `handler` as operation_aborted, as a
  // cancelled one does, so that no tick reports or arms the timer again after
  // the end.
  static void ScheduleTick(
      std::shared_ptr<ProgressPhase> phase,
      boost::posix_time::time_duration period,
      std::function<void(const boost::system::error_code&)> handler);

  boost::asio::io_service loop;
  std::atomic<bool> failed{false};

 private:
  // Armed only through ScheduleTick.
  boost::asio::deadline_timer timer_;
  // Pipeline thread: set by Run once the loop has stopped and the worker has
  // ended, before it runs what is left of the loop.
  bool ended_ = false;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_PROGRESSPHASE_H_
