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
        phase->timer.expires_from_now(boost::posix_time::milliseconds(1));
        phase->timer.async_wait(tick);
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

// A tick that throws ends the loop at once, yet the phase ends only with its
// worker, and the exception reaches the caller.
TEST(ProgressPhaseTest, AThrowingTickIsThrownOnOnceTheWorkerHasEnded) {
  auto phase = std::make_shared<ProgressPhase>();
  std::atomic<bool> workerEnded{false};
  ProgressPhase* raw = phase.get();
  auto run = [&] {
    return ProgressPhase::Run(
        phase,
        [raw] {
          raw->timer.expires_from_now(boost::posix_time::milliseconds(1));
          raw->timer.async_wait([](const boost::system::error_code&) {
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
