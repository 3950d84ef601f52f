// A progress phase: how its work ends it, the ticks that run on the calling
// thread meanwhile, and the slot that the two sides share.

#include "shared/game/ProgressPhase.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/thread.hpp>

#include "test_support/wait_until.h"

namespace {

// The failures a phase reported, as "id: details".
struct Reports {
  std::shared_ptr<std::vector<std::string>> lines =
      std::make_shared<std::vector<std::string>>();
  ProgressPhase::FailFunction Function() const {
    auto target = lines;
    return [target](LaunchError error) {
      target->push_back(error.id + ": " + error.details.value_or(""));
    };
  }
};

TEST(ProgressPhaseTest, HowTheWorkEndsThePhase) {
  const struct {
    const char* name;
    std::function<void(ProgressPhase&)> work;
    bool result;
    std::vector<std::string> reports;
  } cases[] = {
      {"done", [](ProgressPhase&) {}, true, {}},
      // The work reports its own failures and says so.
      {"failed", [](ProgressPhase& phase) { phase.failed = true; }, false, {}},
      {"throws",
       [](ProgressPhase&) { throw std::runtime_error("disk gone"); },
       false,
       {"internal_error: Copying the files: disk gone"}},
      {"throws no exception object",
       [](ProgressPhase&) { throw 3; },
       false,
       {"internal_error: Copying the files"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto phase = std::make_shared<ProgressPhase>();
    Reports reports;
    int firstTicks = 0;
    ProgressPhase* raw = phase.get();
    auto work = c.work;
    const bool result = ProgressPhase::Run(
        phase, [&firstTicks] { ++firstTicks; }, [raw, work] { work(*raw); },
        reports.Function(), "Copying the files");
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.reports, *reports.lines);
    EXPECT_EQ(1, firstTicks);
    // Nothing of the loop or the worker holds the phase any longer.
    EXPECT_EQ(1, phase.use_count());
  }
}

// The ticks run on the thread that runs the phase, until the work is done.
// (Whether the last one is cancelled or has already fired when the phase
// ends is up to the timing.)
TEST(ProgressPhaseTest, TicksRunOnTheCallingThreadUntilTheWorkEnds) {
  auto phase = std::make_shared<ProgressPhase>();
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> ticks{0};
  std::atomic<bool> elsewhere{false};
  std::function<void(const boost::system::error_code&)> tick =
      [&](const boost::system::error_code& error) {
        if (std::this_thread::get_id() != caller)
          elsewhere = true;
        if (error)
          return;
        ++ticks;
        ProgressPhase::ScheduleTick(phase, boost::posix_time::milliseconds(1),
                                    tick);
      };
  Reports reports;
  const bool result = ProgressPhase::Run(
      phase, [&tick] { tick(boost::system::error_code()); },
      [&ticks] {
        ASSERT_TRUE(tessaline_test::WaitUntil([&ticks] { return ticks > 3; }));
      },
      reports.Function(), "Ticking");
  EXPECT_TRUE(result);
  EXPECT_GT(ticks, 3);
  EXPECT_FALSE(elsewhere);
  EXPECT_TRUE(reports.lines->empty());
  EXPECT_EQ(1, phase.use_count());
}

// The tick that is due just as the work ends: its wait has fired, so the
// end's cancellation misses it, and its handler is queued behind the end. It
// runs as cancelled: the page gets no progress after the end, no wait is left
// armed, and once Run has returned nothing holds the phase.
TEST(ProgressPhaseTest, ATickDueAsTheWorkEndsRunsAsCancelled) {
  auto phase = std::make_shared<ProgressPhase>();
  std::atomic<bool> workMayEnd{false};
  std::atomic<bool> workerGone{false};
  // Pipeline thread only.
  int reported = 0;
  int reportedAfterTheEnd = 0;
  int cancelled = 0;
  std::function<void(const boost::system::error_code&)> tick;
  auto arm = [&phase, &tick](boost::posix_time::time_duration period) {
    ProgressPhase::ScheduleTick(phase, period, tick);
  };
  tick = [&](const boost::system::error_code& error) {
    if (error) {
      ++cancelled;
      return;
    }
    ++reported;
    if (workerGone)
      ++reportedAfterTheEnd;
    if (reported == 1) {
      arm(boost::posix_time::milliseconds(0));
    } else if (reported == 2) {
      // The next wait is due at once, and the work ends while this tick
      // still holds the loop's one thread: the loop collects the fired wait
      // only after this handler, behind the end the worker posted.
      arm(boost::posix_time::milliseconds(0));
      workMayEnd = true;
      EXPECT_TRUE(tessaline_test::WaitUntil([&] { return workerGone.load(); }));
    } else {
      arm(boost::posix_time::hours(1));
    }
  };
  Reports reports;
  const bool result = ProgressPhase::Run(
      phase, [&tick] { tick(boost::system::error_code()); },
      [&] {
        EXPECT_TRUE(
            tessaline_test::WaitUntil([&] { return workMayEnd.load(); }));
        // Runs once the worker has posted the end and is leaving.
        boost::this_thread::at_thread_exit([&] { workerGone = true; });
      },
      reports.Function(), "Ticking");
  EXPECT_TRUE(result);
  EXPECT_TRUE(reports.lines->empty());
  EXPECT_EQ(2, reported);
  EXPECT_EQ(0, reportedAfterTheEnd);
  EXPECT_EQ(1, cancelled) << "the last wait ends as cancelled";
  std::weak_ptr<ProgressPhase> released = phase;
  phase.reset();
  EXPECT_TRUE(released.expired()) << "no wait is left holding the phase";
}

// A tick that throws ends the loop at once, yet the phase ends only with its
// worker, and the exception reaches the caller.
TEST(ProgressPhaseTest, AThrowingTickIsThrownOnOnceTheWorkerHasEnded) {
  auto phase = std::make_shared<ProgressPhase>();
  std::atomic<bool> workerEnded{false};
  ProgressPhase* raw = phase.get();
  auto run = [&] {
    return ProgressPhase::Run(
        phase,
        [&phase] {
          ProgressPhase::ScheduleTick(phase, boost::posix_time::milliseconds(1),
                                      [](const boost::system::error_code&) {
                                        throw std::runtime_error("tick");
                                      });
        },
        [raw, &workerEnded] {
          // Goes on after the failing tick, as a download would.
          EXPECT_TRUE(
              tessaline_test::WaitUntil([raw] { return raw->failed.load(); }));
          workerEnded = true;
        },
        Reports().Function(), "Ticking");
  };
  EXPECT_THROW(run(), std::runtime_error);
  EXPECT_TRUE(workerEnded);
  EXPECT_TRUE(phase->failed);
}

TEST(ProgressPhaseTest, ASlotHoldsTheLastValueSet) {
  ProgressPhase::Slot<std::string> name;
  EXPECT_EQ("", name.Get());
  const char* values[] = {"natives-a.jar", "", "natives-b.jar"};
  for (const char* value : values) {
    SCOPED_TRACE(value);
    name.Set(value);
    EXPECT_EQ(value, name.Get());
  }
  ProgressPhase::Slot<std::shared_ptr<int>> file;
  EXPECT_FALSE(file.Get());
  auto one = std::make_shared<int>(1);
  file.Set(one);
  EXPECT_EQ(one, file.Get());
}

}  // namespace
