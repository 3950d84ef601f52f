// Helpers of the game callbacks' tests: a recording finish function, a
// scripted process, and readers of the recorded messages.

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMECALLBACKSTESTUTIL_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMECALLBACKSTESTUTIL_H_

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "include/cef_parser.h"
#include "include/test/cef_test_recording_browser.h"
#include "shared/game/GameCallbacks.h"
#include "shared/game/Process.h"
#include "test_support/scoped_temp_dir.h"

namespace game_test {

// The tests' temporary folder, named after the test that made it.
using TempDir = tessaline_test::ScopedTempDir;

// Records every call of the finish function it makes.
class FinishRecorder {
 public:
  struct Call {
    CefRefPtr<CefDictionaryValue> crash;
    bool reopen;
    std::thread::id thread;
  };

  GameCallbacks::FinishFunction Function() {
    std::shared_ptr<State> state = state_;
    return [state](CefRefPtr<CefDictionaryValue> crash, bool reopen) {
      std::lock_guard<std::mutex> hold(state->lock);
      state->calls.push_back({crash, reopen, std::this_thread::get_id()});
      state->changed.notify_all();
    };
  }
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->calls;
  }
  bool WaitForCall(int timeout_ms) const {
    std::unique_lock<std::mutex> hold(state_->lock);
    return state_->changed.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                                    [this] { return !state_->calls.empty(); });
  }

 private:
  struct State {
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<Call> calls;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A process whose answers the test chooses; it runs nothing. The test plays
// the process's handlers with Output and Exit.
class ScriptedProcess : public Process {
 public:
  bool track_result = true;
  bool close_result = true;
  bool start_result = true;
  bool start_throws = false;
  // Start calls the exit callback itself with this status before returning,
  // as an exit that overtakes OnPlaying.
  bool exit_during_start = false;
  int exit_during_start_status = 0;
  std::string error_text = "scripted failure";
  int start_calls = 0;

  bool Start(std::string& error) override {
    ++start_calls;
    if (start_throws)
      throw std::runtime_error("no thread for the handlers");
    if (!start_result) {
      error = error_text;
      return false;
    }
    if (exit_during_start)
      on_close(exit_during_start_status);
    return true;
  }
  bool OnClose(std::function<void(int)> callback, std::string& error) override {
    on_close = std::move(callback);
    if (!close_result)
      error = error_text;
    return close_result;
  }
  bool TrackGameLog(std::string& error,
                    std::function<void(std::string)> callback) override {
    on_output = std::move(callback);
    if (!track_result)
      error = error_text;
    return track_result;
  }
  boost::filesystem::path GetExecutable() const override {
    return "/opt/java/bin/java";
  }

  void Output(const std::string& chunk) { on_output(chunk); }
  void Exit(int status) { on_close(status); }

  std::function<void(int)> on_close;
  std::function<void(std::string)> on_output;
};

// The "game_callback" messages as JSON, in send order.
inline std::vector<std::string> CallbackJson(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  std::vector<std::string> result;
  for (const cef_test::SentMessage& sent :
       browser->MessagesNamed(GameCallbacks::MESSAGE_NAME))
    result.push_back(sent.json);
  return result;
}

// The callback types of the "game_callback" messages, in send order.
inline std::vector<std::string> CallbackTypes(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  std::vector<std::string> result;
  for (const cef_test::SentMessage& sent :
       browser->MessagesNamed(GameCallbacks::MESSAGE_NAME))
    result.push_back(sent.arguments->GetString(1).ToString());
  return result;
}

// One row of a log window: the six strings of LogEntry::ToCefList.
struct Row {
  std::string ms, source, level, thread, message, logger;
};

// Whether a "game_instance_log" message asks for an answer: a `true` after
// its rows.
inline bool AsksForAnswer(const cef_test::SentMessage& sent) {
  const size_t size = sent.arguments->GetSize();
  return size > 1 && sent.arguments->GetType(size - 1) == VTYPE_BOOL &&
         sent.arguments->GetBool(size - 1);
}

// How many "game_instance_log" messages ask for an answer.
inline size_t AnswersAskedFor(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  size_t asked = 0;
  for (const cef_test::SentMessage& sent :
       browser->MessagesNamed(GameCallbacks::LOG_MESSAGE_NAME))
    asked += AsksForAnswer(sent) ? 1 : 0;
  return asked;
}

// Every row of every "game_instance_log" message, in send order.
inline std::vector<Row> LogRows(
    const CefRefPtr<cef_test::RecordingBrowser>& browser) {
  std::vector<Row> rows;
  for (const cef_test::SentMessage& sent :
       browser->MessagesNamed(GameCallbacks::LOG_MESSAGE_NAME)) {
    const size_t end =
        sent.arguments->GetSize() - (AsksForAnswer(sent) ? 1 : 0);
    for (size_t i = 1; i < end; ++i) {
      CefRefPtr<CefListValue> row = sent.arguments->GetList(i);
      rows.push_back({row->GetString(0), row->GetString(1), row->GetString(2),
                      row->GetString(3), row->GetString(4), row->GetString(5)});
    }
  }
  return rows;
}

inline std::vector<std::string> Messages(const std::vector<Row>& rows) {
  std::vector<std::string> result;
  for (const Row& row : rows)
    result.push_back(row.message);
  return result;
}

inline std::string Json(CefRefPtr<CefDictionaryValue> dictionary) {
  if (!dictionary)
    return "null";
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetDictionary(dictionary->Copy(false));
  return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
}

}  // namespace game_test

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMECALLBACKSTESTUTIL_H_
