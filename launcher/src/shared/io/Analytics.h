// The usage-analytics service: each event goes, as a one-event JSON batch,
// in a POST to the analytics endpoint; repeating events (the heartbeats)
// fire on timer threads of their own.

#ifndef LAUNCHER_SRC_SHARED_IO_ANALYTICS_H_
#define LAUNCHER_SRC_SHARED_IO_ANALYTICS_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/deadline_timer.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/system/error_code.hpp>

#include "include/cef_request.h"
#include "include/cef_values.h"
#include "shared/io/AnalyticsEvents.h"

// Owned by the launcher host through a std::shared_ptr. PostEvent,
// StartHeartbeat, MarkInteractedWith and Disable may be called from any
// thread (the UI thread for the page, the repeats' threads for heartbeats);
// an event result callback runs on CEF's IO thread, or at once on the
// caller's thread for an event refused outright (see PostEvent). Destroying
// the service ends every repeat it started and waits for their threads;
// batches still waiting then fail.
class Analytics {
 public:
  // Sends to the analytics server named by the settings.
  Analytics();
  // Sends to `serverURL` (scheme and host, no path), as a test server.
  explicit Analytics(const std::string& serverURL);
  ~Analytics();

  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  // Most batches in flight at once; the next ones wait, at most
  // kMaxWaitingBatches of them, for one to end. Past that an event fails at
  // once. So a flood of events cannot take the launcher's descriptors,
  // connections or memory.
  static const size_t kMaxBatchesInFlight;
  static const size_t kMaxWaitingBatches;
  // Most bytes of an answer that are read: its status is all that counts,
  // and a longer answer is cut off there.
  static const size_t kMaxAnswerBytes;

  // Sends one event with `properties` as a batch of its own. `callback`,
  // when given, receives exactly once whether the endpoint took it (a 2xx
  // answer): at once with false when the service is disabled or too many
  // batches wait already, later on the IO thread otherwise.
  void PostEvent(AnalyticsEvents::Event event,
                 CefRefPtr<CefDictionaryValue> properties,
                 std::function<void(bool)> callback);

  // Posts `event` every `interval`, the first time after 1 ms when `soon`,
  // else after one interval, with the properties that `properties` gives
  // at each firing (called on the repeat's own thread). Returns the stop
  // function, which may be called from any thread and more than once; after
  // it returns no further post starts, and the repeat's thread ends.
  std::function<void()> RepeatEvent(
      AnalyticsEvents::Event event,
      boost::posix_time::time_duration interval,
      std::function<CefRefPtr<CefDictionaryValue>()> properties,
      bool soon);

  // Starts the launcher heartbeat (every 600 s) once per service.
  void StartHeartbeat();
  // The next launcher heartbeat reports that the user interacted.
  void MarkInteractedWith();
  // Final: later posts send nothing.
  void Disable();

  // The timer handler of a repeat.
  struct Repeat;
  void EventInterval(const boost::system::error_code& error,
                     std::shared_ptr<boost::asio::deadline_timer> timer,
                     AnalyticsEvents::Event event,
                     boost::posix_time::time_duration interval,
                     std::function<CefRefPtr<CefDictionaryValue>()> properties,
                     std::shared_ptr<Repeat> repeat);

  // Repeats whose thread still runs: started, and not yet ended by their
  // stop function. Any thread.
  size_t ActiveRepeatCount();

  // Told on a repeat's thread of every firing that posts, with the time the
  // firing was due. For tests, which drive repeats by their ticks; null in
  // the product.
  class RepeatObserver {
   public:
    virtual void OnFiring(const AnalyticsEvents::Event& event,
                          boost::posix_time::ptime due) = 0;

   protected:
    virtual ~RepeatObserver() = default;
  };
  std::atomic<RepeatObserver*> repeatObserver{nullptr};

  // The launcher heartbeat's period, and the game heartbeat's that each
  // running game repeats (GameCallbacks); tests shorten them.
  boost::posix_time::time_duration heartbeatInterval =
      boost::posix_time::seconds(600);
  boost::posix_time::time_duration gameHeartbeatInterval =
      boost::posix_time::seconds(600);

  std::string url;
  std::string uuid;  // this run's random version-4 UUID ("session")
  CefRequest::HeaderMap headers;
  std::atomic<int> nextSequenceId{0};
  std::atomic<int> nextHeartbeatSequenceId{0};
  std::atomic<bool> interacted{false};
  std::function<void()> heartbeatStop;
  std::atomic<bool> enabled{true};
  std::atomic<bool> started{false};

 private:
  CefRefPtr<CefDictionaryValue> LauncherHeartbeatProperties();

  std::mutex lock_;  // guards heartbeatStop and repeats_
  std::vector<std::shared_ptr<Repeat>> repeats_;
  // Starts the batches; shared with those in flight, which may outlive the
  // service.
  class Sender;
  const std::shared_ptr<Sender> sender_;
};

#endif  // LAUNCHER_SRC_SHARED_IO_ANALYTICS_H_
