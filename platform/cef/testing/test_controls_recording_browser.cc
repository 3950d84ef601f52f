/*
 * Stands in for a browser in tests by recording the process messages sent to it instead of
 * delivering them. A browser and its aliases share one State, so a message or a close made through
 * one shows in all. Messages may be sent from any thread: the lock guards the record and the
 * closed flag, and each new message wakes WaitForMessages. Readers get copies they can use without
 * the lock.
 */
#include "include/test/cef_test_recording_browser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "include/cef_parser.h"

namespace cef_test {

struct RecordingBrowser::State {
  // Set once in Create before the state is shared, so it is read without the lock.
  int identifier = 0;
  mutable std::mutex lock;
  mutable std::condition_variable changed;
  bool closed = false;              // guarded by lock
  std::vector<SentMessage> record;  // guarded by lock
};

namespace {

std::atomic<int> next_identifier(1);

// A copy that shares no data with `record`, for a reader on another thread.
SentMessage CopyOf(const SentMessage& record) {
  SentMessage copy = record;
  copy.arguments = record.arguments->Copy();
  return copy;
}

}  // namespace

// static
CefRefPtr<RecordingBrowser> RecordingBrowser::Create() {
  auto state = std::make_shared<State>();
  state->identifier = next_identifier++;
  return new RecordingBrowser(std::move(state));
}

RecordingBrowser::RecordingBrowser(std::shared_ptr<State> state)
    : state_(std::move(state)) {}

CefRefPtr<RecordingBrowser> RecordingBrowser::CreateAlias() {
  // A separate object on the same State: the pointers differ, yet IsSame is true.
  return new RecordingBrowser(state_);
}

std::vector<SentMessage> RecordingBrowser::messages() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  std::vector<SentMessage> result;
  for (const SentMessage& record : state_->record)
    result.push_back(CopyOf(record));
  return result;
}

std::vector<SentMessage> RecordingBrowser::MessagesNamed(
    const std::string& name) const {
  std::lock_guard<std::mutex> hold(state_->lock);
  std::vector<SentMessage> result;
  for (const SentMessage& record : state_->record) {
    if (record.name == name)
      result.push_back(CopyOf(record));
  }
  return result;
}

// Messages already recorded count, so a test waiting for new ones should call ClearMessages first.
// The lock is released during the wait, which lets senders in.
bool RecordingBrowser::WaitForMessages(size_t count, int timeout_ms) const {
  std::unique_lock<std::mutex> hold(state_->lock);
  return state_->changed.wait_for(
      hold, std::chrono::milliseconds(timeout_ms),
      [this, count] { return state_->record.size() >= count; });
}

void RecordingBrowser::ClearMessages() {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->record.clear();
}

void RecordingBrowser::Close() {
  std::lock_guard<std::mutex> hold(state_->lock);
  state_->closed = true;
}

bool RecordingBrowser::IsClosed() const {
  std::lock_guard<std::mutex> hold(state_->lock);
  return state_->closed;
}

int RecordingBrowser::GetIdentifier() {
  return state_->identifier;
}

bool RecordingBrowser::IsSame(CefRefPtr<CefBrowser> that) {
  // The cast gives null for a null browser or one of another class, and the answer is then false.
  RecordingBrowser* other = dynamic_cast<RecordingBrowser*>(that.get());
  return other && other->state_ == state_;
}

bool RecordingBrowser::SendProcessMessage(
    CefProcessId target_process,
    CefRefPtr<CefProcessMessage> message) {
  if (!message || !message->IsValid())
    return false;
  // The copy is taken before the lock: the sender owns the message now.
  SentMessage record;
  record.target = target_process;
  record.name = message->GetName().ToString();
  record.arguments = message->GetArgumentList()->Copy();
  CefRefPtr<CefValue> value = CefValue::Create();
  // The JSON is written from a second copy, so the recorded list is not tied to the CefValue.
  value->SetList(record.arguments->Copy());
  record.json = CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
  record.thread = std::this_thread::get_id();

  std::lock_guard<std::mutex> hold(state_->lock);
  // Checked under the same lock as the append, so no message is recorded once Close has returned.
  if (state_->closed)
    return false;
  state_->record.push_back(std::move(record));
  state_->changed.notify_all();
  return true;
}

}  // namespace cef_test
