// The analytics service against the loopback content server: the batches it
// posts, the results it reports, the repeats and the launcher heartbeat.

#include "shared/io/Analytics.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>

#include "content_server.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_threads.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_support/wait_until.h"

using std::chrono::milliseconds;
using tessaline_test::ContentServer;
using tessaline_test::RecordedRequest;

namespace {

const char kContentType[] =
    "application/xv-quorvel.v3+json;type=eventbatch;charset=utf-8";

// Event results as they arrive on the IO thread.
class Results {
 public:
  std::function<void(bool)> Callback() {
    return [this](bool result) {
      std::lock_guard<std::mutex> hold(lock_);
      results_.push_back(result);
      onIO_ = onIO_ && CefCurrentlyOn(TID_IO);
    };
  }
  bool WaitFor(size_t count) {
    return tessaline_test::WaitUntil([&] { return Get().size() >= count; });
  }
  std::vector<bool> Get() {
    std::lock_guard<std::mutex> hold(lock_);
    return results_;
  }
  bool AllOnIO() {
    std::lock_guard<std::mutex> hold(lock_);
    return onIO_;
  }

 private:
  std::mutex lock_;
  std::vector<bool> results_;
  bool onIO_ = true;
};

// The firings of the repeats, with the times they were due.
class FiringLog : public Analytics::RepeatObserver {
 public:
  void OnFiring(const AnalyticsEvents::Event&,
                boost::posix_time::ptime due) override {
    std::lock_guard<std::mutex> hold(lock_);
    due_.push_back(due);
  }
  size_t Count() {
    std::lock_guard<std::mutex> hold(lock_);
    return due_.size();
  }
  std::vector<boost::posix_time::ptime> Due() {
    std::lock_guard<std::mutex> hold(lock_);
    return due_;
  }

 private:
  std::mutex lock_;
  std::vector<boost::posix_time::ptime> due_;
};

// The threads some code ran on, as the kernel numbers them.
class ThreadIds {
 public:
  void AddCurrent() {
    const pid_t id = static_cast<pid_t>(syscall(SYS_gettid));
    {
      std::lock_guard<std::mutex> hold(state_->lock);
      if (!state_->ids.insert(id).second)
        return;
    }
    thread_local EndWatch watch;
    watch.watched.emplace_back(state_, id);
  }
  std::vector<pid_t> Get() {
    std::lock_guard<std::mutex> hold(state_->lock);
    return std::vector<pid_t>(state_->ids.begin(), state_->ids.end());
  }
  // The threads that have not ended yet. A thread's end is recorded on the
  // thread itself, as its thread-local objects go, before a join of it
  // returns.
  std::vector<pid_t> NotEnded() {
    std::lock_guard<std::mutex> hold(state_->lock);
    std::vector<pid_t> left;
    for (pid_t id : state_->ids) {
      if (!state_->ended.count(id))
        left.push_back(id);
    }
    return left;
  }

 private:
  struct State {
    std::mutex lock;
    std::set<pid_t> ids;
    std::set<pid_t> ended;
  };
  // One per thread; shares the state, so that a thread ending late finds it.
  struct EndWatch {
    ~EndWatch() {
      for (auto& [state, id] : watched) {
        std::lock_guard<std::mutex> hold(state->lock);
        state->ended.insert(id);
      }
    }
    std::vector<std::pair<std::shared_ptr<State>, pid_t>> watched;
  };

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The one event of a batch, parsed.
CefRefPtr<CefDictionaryValue> EventOf(const RecordedRequest& request) {
  CefRefPtr<CefValue> root = CefParseJSON(request.body, JSON_PARSER_RFC);
  EXPECT_TRUE(root && root->GetType() == VTYPE_DICTIONARY) << request.body;
  if (!root || root->GetType() != VTYPE_DICTIONARY)
    return CefDictionaryValue::Create();
  CefRefPtr<CefListValue> events = root->GetDictionary()->GetList("events");
  EXPECT_TRUE(events && events->GetSize() == 1u) << request.body;
  if (!events || events->GetSize() != 1u)
    return CefDictionaryValue::Create();
  // A copy: a child is only valid while its parent lives.
  return events->GetDictionary(0)->Copy(false);
}

CefRefPtr<CefDictionaryValue> PropertiesOf(const RecordedRequest& request) {
  CefRefPtr<CefDictionaryValue> event = EventOf(request);
  return event->GetDictionary("body")->GetDictionary("properties")->Copy(false);
}

std::string UtcSecondsNow() {
  return boost::posix_time::to_iso_extended_string(
             boost::posix_time::second_clock::universal_time()) +
         "Z";
}

class AnalyticsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    analytics_ = std::make_unique<Analytics>(server_.BaseUrl());
    path_ = "/tenants/tessalineprod/routes/java/" + analytics_->uuid;
    server_.AddFile(path_, "", "text/plain");
  }
  void TearDown() override {
    analytics_.reset();
    server_.Stop();
  }

  std::vector<RecordedRequest> Batches() { return server_.Requests(path_); }
  bool WaitForBatches(int count) {
    return server_.WaitForRequests(path_, count, std::chrono::seconds(10));
  }

  // First, so that it outlives the IO thread, whose callbacks write it.
  Results results_;
  cef_test::ScopedBrowserThreads threads_;
  ContentServer server_;
  std::unique_ptr<Analytics> analytics_;
  std::string path_;
};

TEST_F(AnalyticsTest, AnEventIsPostedAsABatchOfOne) {
  const std::regex uuid(
      "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(analytics_->uuid, uuid)) << analytics_->uuid;
  EXPECT_EQ(server_.BaseUrl() + path_, analytics_->url);
  EXPECT_NE(Analytics(server_.BaseUrl()).uuid, analytics_->uuid);

  CefRefPtr<CefDictionaryValue> properties = CefDictionaryValue::Create();
  properties->SetString("where", "menu <b>");
  properties->SetInt("count", 3);
  std::string before = UtcSecondsNow();
  analytics_->PostEvent(*AnalyticsEvents::login, properties,
                        results_.Callback());
  std::string after = UtcSecondsNow();
  // The caller's dictionary stays the caller's.
  EXPECT_TRUE(properties->IsValid());
  EXPECT_EQ(3, properties->GetInt("count"));

  ASSERT_TRUE(results_.WaitFor(1));
  ASSERT_TRUE(WaitForBatches(1));
  std::vector<RecordedRequest> batches = Batches();
  ASSERT_EQ(1u, batches.size());
  const RecordedRequest& batch = batches[0];
  EXPECT_EQ("POST", batch.method);
  EXPECT_EQ(kContentType, batch.Header("Content-Type"));

  std::string stamp = EventOf(batch)->GetString("timestampUtc").ToString();
  EXPECT_TRUE(std::regex_match(
      stamp, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")))
      << stamp;
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  // Compact JSON with its keys in byte order.
  EXPECT_EQ(
      "{\"events\":[{\"body\":{\"eventName\":\"login\",\"properties\":{"
      "\"count\":3,\"where\":\"menu \\u003Cb>\"}},\"sequenceId\":0,"
      "\"timestampUtc\":\"" +
          stamp + "\",\"typeId\":1}]}",
      batch.body);

  // Exactly one result, true, on the IO thread.
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(std::vector<bool>{true}, results_.Get());
  EXPECT_TRUE(results_.AllOnIO());
}

TEST_F(AnalyticsTest, TheTimeStampIsTheTimeOfTheCall) {
  // The IO thread is held until the clock has passed into the next second,
  // so that the batch is sent in a later second than the call.
  auto gate = std::make_shared<std::promise<void>>();
  std::shared_future<void> open = gate->get_future().share();
  ASSERT_TRUE(cef_test::PostFunction(TID_IO, [open] { open.wait(); }));
  std::string before = UtcSecondsNow();
  analytics_->PostEvent(*AnalyticsEvents::startup, nullptr,
                        results_.Callback());
  std::string after = UtcSecondsNow();
  EXPECT_TRUE(
      tessaline_test::WaitUntil([&after] { return UtcSecondsNow() != after; }));
  gate->set_value();
  ASSERT_TRUE(WaitForBatches(1));
  std::string stamp =
      EventOf(Batches()[0])->GetString("timestampUtc").ToString();
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  EXPECT_EQ(0u,
            PropertiesOf(Batches()[0])->GetSize());  // no properties: {}
}

TEST_F(AnalyticsTest, EveryPostWhileEnabledTakesTheNextSequenceNumber) {
  for (int i = 0; i < 5; ++i)
    analytics_->PostEvent(*AnalyticsEvents::press_play, nullptr,
                          results_.Callback());
  ASSERT_TRUE(results_.WaitFor(5));
  std::set<int> numbers;
  for (const RecordedRequest& batch : Batches())
    numbers.insert(EventOf(batch)->GetInt("sequenceId"));
  EXPECT_EQ((std::set<int>{0, 1, 2, 3, 4}), numbers);

  // Disabled: false at once, nothing sent, no number taken, no interaction.
  EXPECT_TRUE(analytics_->interacted);
  analytics_->interacted = false;
  EXPECT_TRUE(analytics_->enabled);
  EXPECT_FALSE(analytics_->started);
  analytics_->Disable();
  EXPECT_FALSE(analytics_->enabled);
  EXPECT_TRUE(analytics_->started);
  bool called = false, result = true;
  analytics_->PostEvent(*AnalyticsEvents::login, nullptr, [&](bool r) {
    called = true;
    result = r;
  });
  EXPECT_TRUE(called);
  EXPECT_FALSE(result);
  analytics_->PostEvent(*AnalyticsEvents::login, nullptr,
                        std::function<void(bool)>());
  EXPECT_EQ(5, analytics_->nextSequenceId);
  EXPECT_FALSE(analytics_->interacted);
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(5u, Batches().size());
}

TEST_F(AnalyticsTest, OnlyA2xxAnswerIsASuccess) {
  struct Case {
    int status;
    bool result;
  } cases[] = {{200, true},  {204, true},  {299, true},
               {300, false}, {404, false}, {500, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server_.SetStatus(path_, c.status, "");
    Results results;
    analytics_->PostEvent(*AnalyticsEvents::logout, nullptr,
                          results.Callback());
    ASSERT_TRUE(results.WaitFor(1));
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
    EXPECT_EQ(std::vector<bool>{c.result}, results.Get());
  }
}

TEST_F(AnalyticsTest, ARequestThatFailsOrCannotStartIsAFailure) {
  // No URL at all: the request cannot start.
  Analytics nowhere("");
  nowhere.PostEvent(*AnalyticsEvents::logout, nullptr, results_.Callback());
  ASSERT_TRUE(results_.WaitFor(1));
  // Nothing listens any more.
  server_.Stop();
  analytics_->PostEvent(*AnalyticsEvents::logout, nullptr, results_.Callback());
  ASSERT_TRUE(results_.WaitFor(2));
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ((std::vector<bool>{false, false}), results_.Get());
}

// The number of descriptors this process has open.
size_t OpenDescriptors() {
  size_t count = 0;
  for (boost::filesystem::directory_iterator it("/proc/self/fd"), end;
       it != end; ++it) {
    ++count;
  }
  return count;
}

// A flood of events against an endpoint that does not answer yet: only a
// few batches are in flight, the next ones wait, and the rest fail at once.
// Once the endpoint answers, every waiting batch goes in turn, each event
// having had exactly one result.
TEST_F(AnalyticsTest, AFloodKeepsFewBatchesInFlightAndRefusesPastTheQueue) {
  const size_t inFlight = Analytics::kMaxBatchesInFlight;
  const size_t accepted = inFlight + Analytics::kMaxWaitingBatches;
  const size_t refused = 50;
  server_.SetStallBeforeHeaders(path_, ContentServer::kForever);
  const size_t descriptors = OpenDescriptors();
  for (size_t i = 0; i < accepted + refused; ++i) {
    analytics_->PostEvent(*AnalyticsEvents::startup, nullptr,
                          results_.Callback());
  }
  EXPECT_EQ(results_.Get(), std::vector<bool>(refused, false))
      << "the events past the queue fail at once";
  ASSERT_TRUE(WaitForBatches(static_cast<int>(inFlight)));
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  // Both ends of each connection are in this process, the server's too.
  EXPECT_LE(OpenDescriptors(), descriptors + 2 * inFlight + 4);
  EXPECT_EQ(results_.Get().size(), refused);

  server_.Release(path_);
  ASSERT_TRUE(results_.WaitFor(accepted + refused));
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  std::vector<bool> expected(refused, false);
  expected.resize(accepted + refused, true);
  EXPECT_EQ(results_.Get(), expected);
  EXPECT_EQ(Batches().size(), accepted);
  // Connections are used again rather than one made for every event.
  EXPECT_LT(server_.ConnectionCount(), static_cast<int>(accepted / 4));
}

// An answer is read up to a few KiB only: a long one is cut off there, and
// its status still counts; the rest is never waited for.
TEST_F(AnalyticsTest, ALongAnswerIsCutOffAfterAFewKiB) {
  for (int status : {200, 500}) {
    SCOPED_TRACE(status);
    server_.ClearBehaviour(path_);
    server_.SetStatus(path_, status, std::string(10 << 20, 'x'));
    server_.SetStallInBody(path_, 64 * 1024, ContentServer::kForever);
    Results results;
    analytics_->PostEvent(*AnalyticsEvents::logout, nullptr,
                          results.Callback());
    ASSERT_TRUE(results.WaitFor(1));
    ASSERT_TRUE(cef_test::FlushThread(TID_IO));
    EXPECT_EQ(results.Get(), std::vector<bool>{status == 200});
  }
}

TEST(AnalyticsWithoutThreadsTest, AFailedPostStillReportsFalse) {
  Analytics analytics("http://127.0.0.1:1");
  std::vector<bool> results;
  analytics.PostEvent(*AnalyticsEvents::logout, nullptr,
                      [&](bool r) { results.push_back(r); });
  EXPECT_EQ(std::vector<bool>{false}, results);
}

TEST_F(AnalyticsTest, WithSoonTheFirstFiringComesAtOnce) {
  // The interval is long enough that "at once" cannot be confused with
  // "after an interval", even on a loaded machine.
  auto start = std::chrono::steady_clock::now();
  std::function<void()> stop = analytics_->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, boost::posix_time::seconds(30),
      [] { return CefDictionaryValue::Create(); }, true);
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(15000));
  stop();
}

TEST_F(AnalyticsTest, ARepeatKeepsItsRhythmUntilStopped) {
  std::atomic<int> supplied{0};
  auto start = std::chrono::steady_clock::now();
  std::function<void()> stop = analytics_->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, boost::posix_time::milliseconds(150),
      [&] {
        CefRefPtr<CefDictionaryValue> p = CefDictionaryValue::Create();
        p->SetInt("n", supplied++);
        return p;
      },
      true);
  // The first firing comes at once, the next two an interval apart each.
  ASSERT_TRUE(WaitForBatches(3));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
  stop();
  stop();  // twice is harmless
  // Every firing that posts took its dictionary before the stop; one that
  // was supplying while the stop came posts nothing. A batch posted just
  // before the stop may still be on its way to the server.
  int supplied_at_stop = supplied.load();
  // The repeat's thread ends; whatever it posted has reached the IO thread.
  ASSERT_TRUE(tessaline_test::WaitUntil(
      [this] { return analytics_->ActiveRepeatCount() == 0; }));
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  // At most the one supply that was under way; nothing fires after it.
  EXPECT_LE(supplied.load(), supplied_at_stop + 1);
  std::vector<RecordedRequest> batches = Batches();
  EXPECT_GE(batches.size(), 3u);
  EXPECT_LE(static_cast<int>(batches.size()), supplied_at_stop);
  std::set<int> numbers;
  for (const RecordedRequest& batch : batches) {
    EXPECT_EQ(10, EventOf(batch)->GetInt("typeId"));
    int n = PropertiesOf(batch)->GetInt("n");
    EXPECT_LT(n, supplied_at_stop);
    numbers.insert(n);
  }
  EXPECT_EQ(batches.size(), numbers.size());
  // A game heartbeat is no interaction.
  EXPECT_FALSE(analytics_->interacted);
}

// Every firing is due one interval after the previous one was due, not one
// interval after it ran: a late firing is followed by the next one at its
// scheduled time, and the rhythm holds. The due times are the timer's own,
// so they compare exactly.
TEST_F(AnalyticsTest, FiringsAreDueAtFixedStepsEvenAfterALateOne) {
  FiringLog firings;
  analytics_->repeatObserver = &firings;
  const boost::posix_time::time_duration interval =
      boost::posix_time::milliseconds(40);
  std::atomic<int> supplied{0};
  std::function<void()> stop = analytics_->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, interval,
      [&] {
        // The first firing takes two and a half intervals.
        if (supplied++ == 0)
          std::this_thread::sleep_for(milliseconds(100));
        return CefDictionaryValue::Create();
      },
      true);
  ASSERT_TRUE(tessaline_test::WaitUntil([&] { return firings.Count() >= 5; }));
  stop();
  ASSERT_TRUE(tessaline_test::WaitUntil(
      [this] { return analytics_->ActiveRepeatCount() == 0; }));
  analytics_->repeatObserver = nullptr;
  std::vector<boost::posix_time::ptime> due = firings.Due();
  ASSERT_GE(due.size(), 5u);
  for (size_t k = 1; k < due.size(); ++k)
    EXPECT_EQ(due[0] + interval * static_cast<int>(k), due[k]) << k;
}

TEST_F(AnalyticsTest, WithoutSoonTheFirstFiringWaitsAnInterval) {
  auto start = std::chrono::steady_clock::now();
  std::function<void()> stop = analytics_->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, boost::posix_time::milliseconds(300),
      [] { return CefDictionaryValue::Create(); }, false);
  ASSERT_TRUE(WaitForBatches(1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(300));
  stop();
}

TEST_F(AnalyticsTest, DestroyingTheServiceEndsItsRepeats) {
  std::atomic<int> supplied{0};
  auto start = std::chrono::steady_clock::now();
  ThreadIds repeatThreads;
  analytics_->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, boost::posix_time::milliseconds(30),
      [&] {
        ++supplied;
        repeatThreads.AddCurrent();
        return CefDictionaryValue::Create();
      },
      true);
  std::function<void()> stop = analytics_->RepeatEvent(
      *AnalyticsEvents::game_heartbeat, boost::posix_time::milliseconds(20),
      [&] {
        ++supplied;
        repeatThreads.AddCurrent();
        return CefDictionaryValue::Create();
      },
      true);
  ASSERT_TRUE(WaitForBatches(2));
  const std::vector<pid_t> threads = repeatThreads.Get();
  ASSERT_FALSE(threads.empty());
  analytics_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // The service waited for its repeats' threads: each has ended. (Not read
  // in /proc: a joined thread's entry there goes only a moment after the
  // join has returned.)
  EXPECT_EQ(repeatThreads.NotEnded(), std::vector<pid_t>{});
  stop();  // a stop function outliving its service is harmless
}

TEST_F(AnalyticsTest, TheLauncherHeartbeatReportsInteractions) {
  analytics_->heartbeatInterval = boost::posix_time::milliseconds(400);
  analytics_->MarkInteractedWith();
  EXPECT_FALSE(analytics_->started);
  analytics_->StartHeartbeat();
  analytics_->StartHeartbeat();  // one heartbeat per service
  EXPECT_TRUE(analytics_->started);
  EXPECT_TRUE(analytics_->enabled);

  // After each heartbeat: what happens before the next one.
  struct Step {
    const char* name;
    std::function<void(Analytics*)> act;
    bool posts;       // the step posts an event of its own
    bool interacted;  // of the heartbeat that this step waits for
  } steps[] = {
      {"marked before the start", [](Analytics*) {}, false, true},
      {"nothing happened", [](Analytics*) {}, false, false},
      {"a game heartbeat",
       [](Analytics* a) {
         a->PostEvent(*AnalyticsEvents::game_heartbeat, nullptr,
                      std::function<void(bool)>());
       },
       true, false},
      {"an interaction event",
       [](Analytics* a) {
         a->PostEvent(*AnalyticsEvents::settings_change, nullptr,
                      std::function<void(bool)>());
       },
       true, true},
      {"marked", [](Analytics* a) { a->MarkInteractedWith(); }, false, true},
  };
  int expected = 0;
  int heartbeats = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(analytics_.get());
    expected += step.posts ? 2 : 1;
    ASSERT_TRUE(WaitForBatches(expected));
    // The newest launcher heartbeat.
    CefRefPtr<CefDictionaryValue> last;
    int seen = 0;
    for (const RecordedRequest& batch : Batches()) {
      if (EventOf(batch)->GetInt("typeId") == 11) {
        last = PropertiesOf(batch);
        ++seen;
      }
    }
    ASSERT_EQ(heartbeats + 1, seen);
    EXPECT_EQ(step.interacted, last->GetBool("interacted"));
    EXPECT_EQ(heartbeats, last->GetInt("sequenceId"));
    ++heartbeats;
  }
  // Disabled, the heartbeat goes on but sends nothing: two more firings
  // come, and once they have reached the IO thread no batch has.
  FiringLog firings;
  analytics_->repeatObserver = &firings;
  analytics_->Disable();
  size_t count = Batches().size();
  ASSERT_TRUE(tessaline_test::WaitUntil([&] { return firings.Count() >= 2; }));
  analytics_->repeatObserver = nullptr;
  ASSERT_TRUE(cef_test::FlushThread(TID_IO));
  EXPECT_EQ(count, Batches().size());
  EXPECT_GE(analytics_->nextHeartbeatSequenceId, heartbeats + 2);
}

TEST(AnalyticsEventsTest, TheSixteenEventsByName) {
  struct Case {
    const char* name;
    int typeId;
    bool interaction;
  } cases[] = {
      {"startup", 0, true},
      {"login", 1, true},
      {"outgoing_link", 2, true},
      {"registration", 3, true},
      {"language_change", 4, true},
      {"press_play", 5, true},
      {"switch_account", 6, true},
      {"logout", 7, true},
      {"skin_upload", 8, true},
      {"settings_change", 9, true},
      {"game_heartbeat", 10, false},
      {"launcher_heartbeat", 11, false},
      {"configuration_added", 12, true},
      {"configuration_deleted", 13, true},
      {"start_failed", 14, true},
      {"crash_detected", 15, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boost::optional<AnalyticsEvents::Event> event =
        AnalyticsEvents::FindEvent(c.name);
    ASSERT_TRUE(event);
    EXPECT_EQ(c.name, event->name);
    EXPECT_EQ(c.typeId, event->typeId);
    EXPECT_EQ(c.interaction, event->marksInteraction);
  }
  EXPECT_FALSE(AnalyticsEvents::FindEvent("Startup"));
  EXPECT_FALSE(AnalyticsEvents::FindEvent(""));
  EXPECT_EQ(11, AnalyticsEvents::launcher_heartbeat->typeId);

  // A registration replaces the entry of its name.
  static const AnalyticsEvents::Event custom{"login", 99, false};
  AnalyticsEvents::RegisterEvent(&custom);
  EXPECT_EQ(99, AnalyticsEvents::FindEvent("login")->typeId);
  AnalyticsEvents::RegisterEvent(AnalyticsEvents::login);
  EXPECT_EQ(1, AnalyticsEvents::FindEvent("login")->typeId);
}

}  // namespace
