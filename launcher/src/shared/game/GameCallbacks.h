// Game callbacks: the reply channel of one game instance. Every report about
// the instance that reaches the page leaves through it ("game_callback" to
// the browser that created the instance), and every log row of the instance
// ("game_instance_log" to the browser whose log window listens). It also owns
// what belongs to the instance's end: the finish function, the paths to
// remove, the game heartbeat, and the rows that wait for a log window. The
// game's output is read by its GameOutputParser, whose rows and crash
// reports this class forwards.

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMECALLBACKS_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMECALLBACKS_H_

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>
#include <boost/thread/mutex.hpp>

#include "include/cef_browser.h"
#include "include/cef_values.h"
#include "shared/ProcessMessages.h"
#include "shared/game/GameOutputParser.h"
#include "shared/game/LaunchError.h"
#include "shared/game/LogEntry.h"

class Analytics;
class Process;

// How long after the game's start log entries wait for a log window that has
// not registered yet.
extern const boost::posix_time::time_duration LOG_TIMEOUT;

// Shared by the game controller, the client starter and the process's
// handlers, which call it from their own threads. Must be owned by a
// std::shared_ptr when OnPlaying is called: the process's handlers and the
// heartbeat refer to it weakly, so nothing reaches it once it is gone.
class GameCallbacks : public std::enable_shared_from_this<GameCallbacks> {
 public:
  // Called once when the instance ends: a crash dictionary (when no page
  // could receive the crash) or none, and whether to reopen the launcher.
  using FinishFunction =
      std::function<void(CefRefPtr<CefDictionaryValue>, bool)>;

  // The protocol's names (shared/ProcessMessages.h), under the names the
  // class gives them.
  static constexpr auto& MESSAGE_NAME = process_messages::kGameCallback;
  static constexpr auto& ON_FAILED = process_messages::kOnFailed;
  static constexpr auto& ON_READY = process_messages::kOnReady;
  static constexpr auto& ON_PROGRESS = process_messages::kOnProgress;
  static constexpr auto& ON_PLAYING = process_messages::kOnPlaying;
  static constexpr auto& ON_FINISHED = process_messages::kOnFinished;
  static constexpr auto& ON_CRASHED = process_messages::kOnCrashed;
  // The message that carries log rows to a log window, and the one its
  // renderer answers with once the page has taken them ([token]), which
  // lets the next rows go.
  static constexpr auto& LOG_MESSAGE_NAME = process_messages::kGameInstanceLog;
  static constexpr auto& LOG_TAKEN_MESSAGE_NAME =
      process_messages::kGameInstanceLogTaken;

  // Largest crash report kept.
  static const size_t MAX_CRASH_REPORT_SIZE;
  // Most text held back for a log window that has not registered yet; past
  // it the oldest rows go, and the window is told how many.
  static const size_t MAX_PENDING_LOG_BYTES;
  // Most rows in one "game_instance_log" after the backlog: the rows of a
  // large chunk go as several messages, in order, so that no message's
  // values grow to many megabytes that are built and freed at once.
  static const size_t MAX_LOG_ROWS_PER_MESSAGE;
  // Most text, and most rows, waiting for a log window that has not yet
  // taken the rows sent to it; past either the oldest rows go, and the window
  // is told how many. The rows bound what the window lags behind: a page
  // takes short rows by the tens of thousands a second, so that what waits
  // here and what is in flight is shown within about half a second.
  static const size_t MAX_QUEUED_LOG_BYTES;
  static const size_t MAX_QUEUED_LOG_ROWS;
  // Most text and most rows in the messages on their way to a log window's
  // page at once (past either the next waits for an answer), and most text
  // in one of them (a single longer row still goes alone).
  static const size_t MAX_LOG_BYTES_IN_FLIGHT;
  static const size_t MAX_LOG_ROWS_IN_FLIGHT;
  static const size_t MAX_LOG_MESSAGE_BYTES;
  // The page answers only the messages that ask for it, and an answer stands
  // for that message and every one before it: one message in this many at
  // most, or after this much text or this many rows, asks, and so does the
  // one that fills what may be in flight, so that an answer is always on its
  // way when the next rows wait for one.
  static const size_t LOG_MESSAGES_PER_ANSWER;
  static const size_t LOG_BYTES_PER_ANSWER;
  static const size_t LOG_ROWS_PER_ANSWER;

  GameCallbacks(int instanceId,
                CefRefPtr<CefBrowser> browser,
                bool reopenAfterClose);
  // Releases the members; stops nothing, calls nothing, removes nothing.
  ~GameCallbacks();

  // The id of the instance's version, reported with a crash. The client
  // starter sets it when it is built.
  void SetVersionId(std::string versionId);

  // Reports. Each is sent from the calling thread; a report made while the
  // creating browser is gone is dropped.
  // "failed"; then ends the instance if the game had been started.
  void OnFailed(std::vector<LaunchError> errors);
  // Stores the token and sends "ready" with the byte counts as decimal text.
  void OnReady(int token, uint64_t bytesPresent, uint64_t bytesTotal);
  void OnProgress(CefRefPtr<CefDictionaryValue> progress) const;
  // Registers the output and exit callbacks on `process`, starts it and
  // sends "playing"; starts the game heartbeat when `analytics` is enabled.
  // A failure to monitor or start the game is reported as "failed" and ends
  // the instance. Called once.
  void OnPlaying(std::shared_ptr<Process> process,
                 std::shared_ptr<Analytics> analytics,
                 FinishFunction finish);
  // "finished"; then the first ending path ends the instance.
  void OnFinished();
  // "crashed" with the report; then the first ending path ends the instance,
  // with the pending crash dictionary when the browser is gone.
  void OnCrashed(boost::filesystem::path reportPath, std::string reportText);

  // Writes the entry to the launcher log and to the log window, or holds it
  // back for a log window that has not registered yet (the newest entries,
  // up to MAX_PENDING_LOG_BYTES of text).
  //
  // A log window gets rows no faster than its page takes them: the messages
  // on their way to it hold at most MAX_LOG_BYTES_IN_FLIGHT of text and
  // MAX_LOG_ROWS_IN_FLIGHT rows, and its renderer answers those that ask (a
  // trailing `true` after the rows) once the page has taken their rows
  // (OnLogRowsTaken); the rows logged meanwhile wait in a queue of at most
  // MAX_QUEUED_LOG_BYTES and MAX_QUEUED_LOG_ROWS (the oldest go first, and
  // the next message begins with a row that says how many went). "failed",
  // "finished" and "crashed" send the queue's rows before they are reported.
  void Log(LogEntry entry);
  // Log for several entries at once, in order: their text forms in one
  // launcher-log statement (a line each), and to the log window in
  // messages of at most MAX_LOG_ROWS_PER_MESSAGE rows.
  void LogRows(std::vector<LogEntry> entries);
  // Makes `listener` the log window and sends it every held-back entry in
  // one message, after a warning row that says how many older ones were
  // dropped if any were; rows queued for an earlier window are dropped.
  void SetLogListener(CefRefPtr<CefBrowser> listener);
  // The page of `listener` has taken the rows of the oldest message that
  // asked for an answer, and of every message before it: the queued ones go
  // on. Ignored unless `listener` is the log window (compared with IsSame).
  void OnLogRowsTaken(CefRefPtr<CefBrowser> listener);
  // Forgets the creating browser and the log window where they are
  // `closed` (compared with IsSame).
  void RemoveBrowser(CefRefPtr<CefBrowser> closed);
  bool IsBrowser(CefRefPtr<CefBrowser> other) const;

  // A path removed with everything below it when the instance ends.
  void RemoveOnFinish(boost::filesystem::path path);
  // The game's output is log4j XML events rather than plain lines.
  void SetXMLLogging();
  // Removes the registered paths; failures are logged, the rest go on.
  void CleanupFiles();
  // Sends one "game_callback" of `type` with `arguments`.
  void DispatchCallback(const std::string& type,
                        CefRefPtr<CefListValue> arguments) const;

  // The process's output and exit callbacks: the chunk's rows go to Log (in
  // one LogRows call); the exit is logged with the output left without an
  // end, the log window is released, and the instance ends as "finished"
  // (status 0) or "crashed" with the report the last lines name.
  void OnGameLog(std::string chunk);
  void OnGameClose(int exitCode);

  // Tests: the moment the game is taken to have started.
  void SetStartTimeForTesting(boost::posix_time::ptime time);

 private:
  // Sends one "game_instance_log" of the rows [begin, end) through
  // `listener`, asking for an answer when `ask`.
  template <typename Iterator>
  void SendLogRows(CefRefPtr<CefBrowser> listener,
                   Iterator begin,
                   Iterator end,
                   bool ask) const;
  // Counts a message of `bytes` and `rows` sent to the log window; true when
  // it asks for an answer. Under logMutex.
  bool CountInFlight(size_t bytes, size_t rows);
  // Whether what is in flight leaves no room for another message. Under
  // logMutex.
  bool InFlightIsFull() const;
  // Holds `entry` back, dropping the oldest rows past the size limit.
  // Under logMutex.
  void HoldBack(LogEntry entry);
  void ClearHeldBack();
  // Queues rows for the log window and sends what the messages in flight
  // allow (or, with `all`, everything); ClearQueue forgets everything.
  // Under logMutex.
  void QueueForListener(std::vector<LogEntry>& entries);
  void SendQueuedRows(bool all = false);
  void ClearQueue();
  // Sends every queued row at once (a bounded amount): called at the
  // instance's reports of its end, after which it may be released, and no
  // answer of the window's would find it.
  void SendAllQueuedRows();
  // The creating browser, or null once it is gone.
  CefRefPtr<CefBrowser> CurrentBrowser() const;
  // The tail of OnFailed, OnFinished and OnCrashed.
  void EndInstance(CefRefPtr<CefDictionaryValue> crash, bool reopen);
  // OnPlaying's steps once `finish` is stored: watches the process's output
  // and exit, starts it, sends "playing" and starts the heartbeat; false when
  // the game did not start (the failure has been reported).
  bool WatchAndStartProcess(std::shared_ptr<Analytics> analytics);
  // Marks OnPlaying as done and runs an exit that arrived meanwhile.
  void FinishPlaying(bool started);
  // OnGameClose's work, once OnPlaying is done.
  void HandleGameClose(int exitCode);
  // Reads the crash report at `path` into `text` (I/O under logMutex).
  static void ReadCrashReport(const boost::filesystem::path& path,
                              std::string& text);
  CefRefPtr<CefDictionaryValue> BuildHeartbeatProperties();

  const int instanceId;
  std::atomic<int> token;
  CefRefPtr<CefBrowser> browser;  // guarded by logMutex
  const bool reopenAfterClose;
  std::shared_ptr<Process> process;
  FinishFunction finish;
  std::deque<LogEntry> pendingLogs;    // guarded by logMutex
  size_t pendingBytes;                 // guarded by logMutex
  size_t droppedLogs;                  // guarded by logMutex
  boost::posix_time::ptime startTime;  // guarded by logMutex
  CefRefPtr<CefBrowser> logListener;   // guarded by logMutex
  // The rows waiting for the log window, their size, and how many were
  // dropped since the last message. What is in flight: for each message that
  // asked for an answer, oldest first, its text and rows and those of the
  // messages before it that asked for none; the messages sent since the last
  // that asked, with their text and rows; the sum of it all.
  struct InFlight {
    size_t bytes;
    size_t rows;
  };
  std::deque<LogEntry> listenerQueue;     // guarded by logMutex
  size_t listenerQueueBytes;              // guarded by logMutex
  size_t listenerDropped;                 // guarded by logMutex
  std::deque<InFlight> listenerInFlight;  // guarded by logMutex
  InFlight listenerUnasked;               // guarded by logMutex
  size_t listenerUnaskedMessages;         // guarded by logMutex
  InFlight listenerInFlightTotal;         // guarded by logMutex
  mutable boost::mutex logMutex;
  std::vector<boost::filesystem::path> filesToRemove;  // guarded by logMutex
  // The process's output handler reads with it, one chunk at a time, and
  // its exit handler after the last chunk; no lock.
  GameOutputParser output;
  std::function<void()> stopHeartbeat;
  int heartbeatSequence;
  std::string versionId;  // guarded by logMutex

  // Orders the game's end after OnPlaying: an exit that arrives while
  // OnPlaying runs waits in `deferredExit` until "playing" has been sent and
  // the heartbeat has been started.
  boost::mutex playMutex;
  bool playingDone;                   // guarded by playMutex
  bool gameStarted;                   // guarded by playMutex
  boost::optional<int> deferredExit;  // guarded by playMutex
};

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMECALLBACKS_H_
