#include "shared/io/Analytics.h"

#include <algorithm>
#include <deque>
#include <system_error>
#include <utility>

#include <boost/asio/io_service.hpp>
#include <boost/asio/placeholders.hpp>
#include <boost/bind/bind.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_parser.h"
#include "include/cef_urlrequest.h"
#include "shared/LauncherSettings.h"
#include "shared/io/PostVoidCefTask.h"

namespace {

const char kContentType[] =
    "application/xv-quorvel.v3+json;type=eventbatch;charset=utf-8";

// Delivers an event's result once. A batch that never reaches a completion
// (the post to the IO thread failed, the request could not start) reports
// false when its last holder lets go.
class EventResult {
 public:
  explicit EventResult(std::function<void(bool)> callback)
      : callback_(std::move(callback)) {}
  ~EventResult() { Report(false); }

  void Report(bool result) {
    if (callback_ && !reported_.exchange(true))
      callback_(result);
  }

 private:
  const std::function<void(bool)> callback_;
  std::atomic<bool> reported_{false};
};

// Held by a batch while it is in flight; letting go of it lets the next
// waiting batch start.
class InFlight {
 public:
  explicit InFlight(std::function<void()> release)
      : release_(std::move(release)) {}
  ~InFlight() { release_(); }

 private:
  const std::function<void()> release_;
};

bool IsTaken(CefRefPtr<CefResponse> response) {
  const int status = response ? response->GetStatus() : 0;
  return status >= 200 && status <= 299;
}

// The client of one batch's request: only the outcome matters. An answer
// longer than kMaxAnswerBytes is not read to its end: the request is
// cancelled there, and its status decides.
class AnalyticsRequestClient : public CefURLRequestClient {
 public:
  AnalyticsRequestClient(std::shared_ptr<EventResult> callback,
                         std::shared_ptr<InFlight> inFlight)
      : callback(std::move(callback)), inFlight(std::move(inFlight)) {}

  void OnRequestComplete(CefRefPtr<CefURLRequest> request) override {
    bool result = cutOff ? cutOffResult : false;
    if (request->GetRequestStatus() == UR_SUCCESS)
      result = IsTaken(request->GetResponse());
    callback->Report(result);
    inFlight.reset();
  }
  void OnUploadProgress(CefRefPtr<CefURLRequest>, int64, int64) override {}
  void OnDownloadProgress(CefRefPtr<CefURLRequest>, int64, int64) override {}
  void OnDownloadData(CefRefPtr<CefURLRequest> request,
                      const void*,
                      size_t length) override {
    received += length;
    if (cutOff || received <= Analytics::kMaxAnswerBytes)
      return;
    cutOff = true;
    cutOffResult = IsTaken(request->GetResponse());
    request->Cancel();
  }
  bool GetAuthCredentials(bool,
                          const CefString&,
                          int,
                          const CefString&,
                          const CefString&,
                          CefRefPtr<CefAuthCallback>) override {
    return false;
  }

  std::shared_ptr<EventResult> callback;

 private:
  // IO thread only.
  std::shared_ptr<InFlight> inFlight;
  size_t received = 0;
  bool cutOff = false;
  bool cutOffResult = false;

  IMPLEMENT_REFCOUNTING(AnalyticsRequestClient);
};

// Sends one batch on the IO thread; the request holds `inFlight` until it
// ends.
void SendBatch(const std::string& url,
               const CefRequest::HeaderMap& headers,
               const std::string& json,
               const std::shared_ptr<EventResult>& result,
               std::shared_ptr<InFlight> inFlight) {
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  element->SetToBytes(json.size(), json.data());
  CefRefPtr<CefPostData> postData = CefPostData::Create();
  postData->AddElement(element);
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL(url);
  request->SetMethod("POST");
  request->SetHeaderMap(headers);
  request->SetPostData(postData);
  if (!CefURLRequest::Create(
          request, new AnalyticsRequestClient(result, std::move(inFlight)),
          nullptr)) {
    result->Report(false);
  }
}

std::string NewUUID() {
  boost::uuids::random_generator_mt19937 generate;
  boost::uuids::uuid id = generate();
  id.data[6] = static_cast<uint8_t>((id.data[6] & 0x0F) | 0x40);  // version 4
  id.data[8] = static_cast<uint8_t>((id.data[8] & 0x3F) | 0x80);  // RFC 4122
  return boost::uuids::to_string(id);
}

}  // namespace

const size_t Analytics::kMaxBatchesInFlight = 8;
const size_t Analytics::kMaxWaitingBatches = 256;
const size_t Analytics::kMaxAnswerBytes = 4096;

// Starts batches while fewer than kMaxBatchesInFlight are in flight, keeps
// up to kMaxWaitingBatches more in order, and refuses the rest. Any thread.
class Analytics::Sender : public std::enable_shared_from_this<Sender> {
 public:
  // A batch: sends itself with the in-flight token it is given.
  using Batch = std::function<void(std::shared_ptr<InFlight>)>;

  // False, with nothing kept, when the batch can neither start nor wait.
  bool Submit(Batch batch) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (inFlight_ >= kMaxBatchesInFlight) {
        if (waiting_.size() >= kMaxWaitingBatches)
          return false;
        waiting_.push_back(std::move(batch));
        return true;
      }
      ++inFlight_;
    }
    Start(std::move(batch));
    return true;
  }

 private:
  void Start(Batch batch) {
    std::weak_ptr<Sender> weak = weak_from_this();
    auto inFlight = std::make_shared<InFlight>([weak] {
      if (std::shared_ptr<Sender> self = weak.lock())
        self->Ended();
    });
    batch(std::move(inFlight));
  }

  // A batch let go of its token: the next waiting one takes its place.
  void Ended() {
    Batch next;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (waiting_.empty()) {
        --inFlight_;
        return;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    Start(std::move(next));
  }

  std::mutex lock_;  // guards the members below
  size_t inFlight_ = 0;
  std::deque<Batch> waiting_;
};

// One repeating event: its own io_service, timer and thread.
struct Analytics::Repeat {
  boost::asio::io_service io;
  std::shared_ptr<boost::asio::deadline_timer> timer;
  // Set by the stop function under `lock`; a firing posts only while it is
  // clear, under the same lock.
  std::mutex lock;
  bool stopped = false;
  std::atomic<bool> ended{false};
  std::thread thread;

  void Stop() {
    {
      std::lock_guard<std::mutex> hold(lock);
      if (stopped)
        return;
      stopped = true;
    }
    // The timer belongs to the repeat's thread: cancel it there.
    std::weak_ptr<boost::asio::deadline_timer> weak = timer;
    io.post([weak] {
      if (auto t = weak.lock())
        t->cancel();
    });
  }
  void Join() {
    if (!thread.joinable())
      return;
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();
    else
      thread.join();
  }
};

Analytics::Analytics() : Analytics(LauncherSettings::GetAnalyticsServerURL()) {}

Analytics::Analytics(const std::string& serverURL)
    : url(), uuid(NewUUID()), sender_(std::make_shared<Sender>()) {
  url = serverURL + "/tenants/tessalineprod/routes/java/" + uuid;
  headers.insert(
      std::make_pair(CefString("Content-Type"), CefString(kContentType)));
}

Analytics::~Analytics() {
  std::vector<std::shared_ptr<Repeat>> repeats;
  {
    std::lock_guard<std::mutex> hold(lock_);
    repeats.swap(repeats_);
  }
  for (const std::shared_ptr<Repeat>& repeat : repeats)
    repeat->Stop();
  for (const std::shared_ptr<Repeat>& repeat : repeats)
    repeat->Join();
}

void Analytics::PostEvent(AnalyticsEvents::Event event,
                          CefRefPtr<CefDictionaryValue> properties,
                          std::function<void(bool)> callback) {
  if (!enabled) {
    if (callback)
      callback(false);
    return;
  }
  CefRefPtr<CefDictionaryValue> body = CefDictionaryValue::Create();
  body->SetString("eventName", event.name);
  // A copy: the caller's dictionary stays the caller's.
  body->SetDictionary("properties", properties ? properties->Copy(false)
                                               : CefDictionaryValue::Create());
  if (event.marksInteraction)
    interacted = true;
  int sequenceId = nextSequenceId.fetch_add(1);
  std::string timestamp =
      boost::posix_time::to_iso_extended_string(
          boost::posix_time::second_clock::universal_time()) +
      "Z";

  auto result = std::make_shared<EventResult>(std::move(callback));
  // The batch copies what it needs of the service, which may be gone by the
  // time it runs.
  std::string target = url;
  CefRequest::HeaderMap headerMap = headers;
  int typeId = event.typeId;
  const bool accepted =
      sender_->Submit([target, headerMap, typeId, body, result, sequenceId,
                       timestamp](std::shared_ptr<InFlight> inFlight) {
        // The token goes with the task: a post that fails frees it at once.
        PostVoidCefTask(TID_IO, [target, headerMap, typeId, body, result,
                                 sequenceId, timestamp, inFlight]() mutable {
          CefRefPtr<CefDictionaryValue> entry = CefDictionaryValue::Create();
          entry->SetInt("typeId", typeId);
          entry->SetInt("sequenceId", sequenceId);
          entry->SetString("timestampUtc", timestamp);
          entry->SetDictionary("body", body->Copy(false));
          CefRefPtr<CefListValue> events = CefListValue::Create();
          events->SetDictionary(0, entry);
          CefRefPtr<CefDictionaryValue> batch = CefDictionaryValue::Create();
          batch->SetList("events", events);
          CefRefPtr<CefValue> root = CefValue::Create();
          root->SetDictionary(batch);
          SendBatch(target, headerMap,
                    CefWriteJSON(root, JSON_WRITER_DEFAULT).ToString(), result,
                    std::move(inFlight));
        });
      });
  if (!accepted)
    result->Report(false);
}

std::function<void()> Analytics::RepeatEvent(
    AnalyticsEvents::Event event,
    boost::posix_time::time_duration interval,
    std::function<CefRefPtr<CefDictionaryValue>()> properties,
    bool soon) {
  auto repeat = std::make_shared<Repeat>();
  repeat->timer = std::make_shared<boost::asio::deadline_timer>(repeat->io);
  repeat->timer->expires_from_now(soon ? boost::posix_time::milliseconds(1)
                                       : interval);
  repeat->timer->async_wait(boost::bind(
      &Analytics::EventInterval, this, boost::asio::placeholders::error,
      repeat->timer, event, interval, properties, repeat));

  std::vector<std::shared_ptr<Repeat>> ended;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Repeats that have ended give their threads back here.
    for (auto it = repeats_.begin(); it != repeats_.end();) {
      if ((*it)->ended) {
        ended.push_back(*it);
        it = repeats_.erase(it);
      } else {
        ++it;
      }
    }
    // The thread holds the repeat too: a service destroyed on this very
    // thread detaches it and must not free what it still runs on.
    try {
      repeat->thread = std::thread([repeat] {
        repeat->io.run();
        repeat->ended = true;
      });
      repeats_.push_back(repeat);
    } catch (const std::system_error& e) {
      LOG(ERROR) << "No thread for repeating " << event.name << ": "
                 << e.what();
      // Hand the pending wait its cancellation here, so that nothing holds
      // the repeat any more; the stop function then has nothing to stop.
      repeat->stopped = true;
      repeat->timer->cancel();
      repeat->io.run();
    }
  }
  for (const std::shared_ptr<Repeat>& old : ended)
    old->Join();

  return [repeat] { repeat->Stop(); };
}

void Analytics::EventInterval(
    const boost::system::error_code& error,
    std::shared_ptr<boost::asio::deadline_timer> timer,
    AnalyticsEvents::Event event,
    boost::posix_time::time_duration interval,
    std::function<CefRefPtr<CefDictionaryValue>()> properties,
    std::shared_ptr<Repeat> repeat) {
  if (error)
    return;  // cancelled: no more work, the repeat's thread ends
  {
    std::lock_guard<std::mutex> hold(repeat->lock);
    if (repeat->stopped)
      return;
  }
  // The supplier runs outside the lock: it may take locks of its own that
  // the stopping thread holds.
  CefRefPtr<CefDictionaryValue> dictionary = properties();
  {
    std::lock_guard<std::mutex> hold(repeat->lock);
    if (repeat->stopped)
      return;
    PostEvent(event, dictionary, std::function<void(bool)>());
  }
  if (RepeatObserver* observer = repeatObserver.load())
    observer->OnFiring(event, timer->expires_at());
  // A fixed rhythm: the next firing is due one interval after the last
  // one was due, however late that one ran.
  timer->expires_at(timer->expires_at() + interval);
  timer->async_wait(boost::bind(&Analytics::EventInterval, this,
                                boost::asio::placeholders::error, timer, event,
                                interval, properties, repeat));
}

size_t Analytics::ActiveRepeatCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::count_if(
      repeats_.begin(), repeats_.end(),
      [](const std::shared_ptr<Repeat>& repeat) { return !repeat->ended; });
}

void Analytics::StartHeartbeat() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (heartbeatStop)
      return;
    heartbeatStop = [] {};  // claimed; the real stop function follows
  }
  started = true;
  std::function<void()> stop = RepeatEvent(
      *AnalyticsEvents::launcher_heartbeat, heartbeatInterval,
      [this] { return LauncherHeartbeatProperties(); }, false);
  std::lock_guard<std::mutex> hold(lock_);
  heartbeatStop = stop;
}

CefRefPtr<CefDictionaryValue> Analytics::LauncherHeartbeatProperties() {
  CefRefPtr<CefDictionaryValue> properties = CefDictionaryValue::Create();
  properties->SetBool("interacted", interacted.exchange(false));
  properties->SetInt("sequenceId", nextHeartbeatSequenceId.fetch_add(1));
  return properties;
}

void Analytics::MarkInteractedWith() {
  interacted = true;
}

void Analytics::Disable() {
  enabled = false;
  started = true;
}
