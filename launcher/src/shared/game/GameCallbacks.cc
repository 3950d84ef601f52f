#include "shared/game/GameCallbacks.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/thread/lock_guard.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_process_message.h"
#include "include/cef_stream.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/Process.h"
#include "shared/io/Analytics.h"

const boost::posix_time::time_duration LOG_TIMEOUT =
    boost::posix_time::seconds(60);

const size_t GameCallbacks::MAX_CRASH_REPORT_SIZE = 4 * 1024 * 1024;
const size_t GameCallbacks::MAX_PENDING_LOG_BYTES = 4 * 1024 * 1024;
const size_t GameCallbacks::MAX_LOG_ROWS_PER_MESSAGE = 256;
const size_t GameCallbacks::MAX_QUEUED_LOG_BYTES = 4 * 1024 * 1024;
const size_t GameCallbacks::MAX_QUEUED_LOG_ROWS = 8 * 1024;
const size_t GameCallbacks::MAX_LOG_BYTES_IN_FLIGHT = 2 * 1024 * 1024;
const size_t GameCallbacks::MAX_LOG_ROWS_IN_FLIGHT = 8 * 1024;
const size_t GameCallbacks::MAX_LOG_MESSAGE_BYTES = 1024 * 1024;
const size_t GameCallbacks::LOG_MESSAGES_PER_ANSWER = 64;
const size_t GameCallbacks::LOG_BYTES_PER_ANSWER =
    GameCallbacks::MAX_LOG_BYTES_IN_FLIGHT / 4;
const size_t GameCallbacks::LOG_ROWS_PER_ANSWER =
    GameCallbacks::MAX_LOG_ROWS_IN_FLIGHT / 4;

GameCallbacks::GameCallbacks(int instanceId,
                             CefRefPtr<CefBrowser> browser,
                             bool reopenAfterClose)
    : instanceId(instanceId),
      token(-1),
      browser(browser),
      reopenAfterClose(reopenAfterClose),
      pendingBytes(0),
      droppedLogs(0),
      startTime(boost::posix_time::not_a_date_time),
      listenerQueueBytes(0),
      listenerDropped(0),
      listenerUnasked{0, 0},
      listenerUnaskedMessages(0),
      listenerInFlightTotal{0, 0},
      heartbeatSequence(0),
      playingDone(false),
      gameStarted(false) {}

GameCallbacks::~GameCallbacks() = default;

void GameCallbacks::SetVersionId(std::string id) {
  boost::lock_guard<boost::mutex> hold(logMutex);
  versionId = std::move(id);
}

// Hands out a counted reference, so the caller can use the browser after the lock is released.
CefRefPtr<CefBrowser> GameCallbacks::CurrentBrowser() const {
  boost::lock_guard<boost::mutex> hold(logMutex);
  return browser;
}

// Wraps an event as instance id, type and argument list. Inserting the free-standing list hands it
// over to the message, so callers build a new one for each event. Without a browser the event is
// dropped.
void GameCallbacks::DispatchCallback(const std::string& type,
                                     CefRefPtr<CefListValue> arguments) const {
  // One counted reference, taken once: RemoveBrowser may clear the member
  // meanwhile.
  CefRefPtr<CefBrowser> receiver = CurrentBrowser();
  if (!receiver)
    return;
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(MESSAGE_NAME);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, instanceId);
  list->SetString(1, type);
  list->SetList(2, arguments);
  receiver->SendProcessMessage(PID_RENDERER, message);
}

void GameCallbacks::OnFailed(std::vector<LaunchError> errors) {
  // The instance may be released once it reports its end, and no later
  // answer of its log window would find it: the queue goes now.
  SendAllQueuedRows();
  CefRefPtr<CefListValue> serialized = CefListValue::Create();
  for (size_t i = 0; i < errors.size(); ++i)
    serialized->SetDictionary(i, errors[i].Serialize());
  CefRefPtr<CefListValue> arguments = CefListValue::Create();
  arguments->SetList(0, serialized);
  DispatchCallback(ON_FAILED, arguments);
  EndInstance(nullptr, reopenAfterClose);
}

void GameCallbacks::OnReady(int newToken,
                            uint64_t bytesPresent,
                            uint64_t bytesTotal) {
  token = newToken;
  CefRefPtr<CefListValue> arguments = CefListValue::Create();
  arguments->SetInt(0, newToken);
  // Byte counts travel as text because a CEF list integer has 32 bits: 5000000000 would not fit.
  arguments->SetString(1, std::to_string(bytesPresent));
  arguments->SetString(2, std::to_string(bytesTotal));
  DispatchCallback(ON_READY, arguments);
}

void GameCallbacks::OnProgress(CefRefPtr<CefDictionaryValue> progress) const {
  CefRefPtr<CefListValue> arguments = CefListValue::Create();
  arguments->SetInt(0, token);
  // A copy: inserting the caller's free-standing dictionary would move it
  // out of the caller's hands.
  arguments->SetDictionary(1, progress ? progress->Copy(false) : nullptr);
  DispatchCallback(ON_PROGRESS, arguments);
}

void GameCallbacks::OnFinished() {
  // The instance may be released once it reports its end, and no later
  // answer of its log window would find it: the queue goes now.
  SendAllQueuedRows();
  CefRefPtr<CefListValue> arguments = CefListValue::Create();
  arguments->SetInt(0, token);
  DispatchCallback(ON_FINISHED, arguments);
  EndInstance(nullptr, reopenAfterClose);
}

void GameCallbacks::OnCrashed(boost::filesystem::path reportPath,
                              std::string reportText) {
  SendAllQueuedRows();
  std::string id;
  {
    boost::lock_guard<boost::mutex> hold(logMutex);
    id = versionId;
  }
  CefRefPtr<CefListValue> arguments = CefListValue::Create();
  arguments->SetInt(0, token);
  arguments->SetString(1, id);
  arguments->SetString(2, reportPath.string());
  arguments->SetString(3, reportText);
  DispatchCallback(ON_CRASHED, arguments);

  if (!finish)
    return;
  // Only a crash that no page received waits for the page as a dictionary.
  CefRefPtr<CefDictionaryValue> crash;
  if (!CurrentBrowser()) {
    crash = CefDictionaryValue::Create();
    crash->SetString("versionId", id);
    crash->SetString("crashReport", reportText);
    crash->SetString("crashReportFile", reportPath.string());
  }
  EndInstance(crash, true);
}

// Does nothing when no finish function is set, which covers both a game that never reached
// OnPlaying and a second ending. The files are removed before the final call, while the members
// still exist.
void GameCallbacks::EndInstance(CefRefPtr<CefDictionaryValue> crash,
                                bool reopen) {
  if (!finish)
    return;
  // Emptied first: no later ending path may call it again.
  FinishFunction last = std::move(finish);
  finish = nullptr;
  CleanupFiles();
  // May release the last reference to this object: nothing touches a
  // member after the call.
  last(crash, reopen);
}

void GameCallbacks::CleanupFiles() {
  std::vector<boost::filesystem::path> paths;
  {
    // Only the copy is made under the lock: deleting from disk can be slow and would hold up
    // LogRows.
    boost::lock_guard<boost::mutex> hold(logMutex);
    paths = filesToRemove;
  }
  for (const boost::filesystem::path& path : paths) {
    boost::system::error_code error;
    // The error_code overload reports instead of throwing, so one path that can't be removed
    // doesn't keep the others from being tried.
    boost::filesystem::remove_all(path, error);
    if (error) {
      LOG(ERROR) << "Couldn't remove " << path << ": "
                 << error.category().name() << ":" << error.value();
    }
  }
}

void GameCallbacks::RemoveOnFinish(boost::filesystem::path path) {
  boost::lock_guard<boost::mutex> hold(logMutex);
  filesToRemove.push_back(std::move(path));
}

void GameCallbacks::SetXMLLogging() {
  output.SetXML();
}

// OnPlaying sets the start time itself, so a value given before it is overwritten.
void GameCallbacks::SetStartTimeForTesting(boost::posix_time::ptime time) {
  boost::lock_guard<boost::mutex> hold(logMutex);
  startTime = time;
}

template <typename Iterator>
void GameCallbacks::SendLogRows(CefRefPtr<CefBrowser> listener,
                                Iterator begin,
                                Iterator end,
                                bool ask) const {
  CefRefPtr<CefProcessMessage> message =
      CefProcessMessage::Create(LOG_MESSAGE_NAME);
  CefRefPtr<CefListValue> list = message->GetArgumentList();
  list->SetInt(0, token);
  size_t index = 1;
  for (Iterator row = begin; row != end; ++row)
    list->SetList(index++, row->ToCefList());
  if (ask)
    list->SetBool(index, true);
  listener->SendProcessMessage(PID_RENDERER, message);
}

bool GameCallbacks::CountInFlight(size_t bytes, size_t rows) {
  listenerInFlightTotal.bytes += bytes;
  listenerInFlightTotal.rows += rows;
  listenerUnasked.bytes += bytes;
  listenerUnasked.rows += rows;
  ++listenerUnaskedMessages;
  // Every answer costs the page's renderer a message of its own: most
  // messages go without asking. The one that fills the window asks, so an
  // answer is on its way whenever the next rows wait.
  if (listenerUnaskedMessages < LOG_MESSAGES_PER_ANSWER &&
      listenerUnasked.bytes < LOG_BYTES_PER_ANSWER &&
      listenerUnasked.rows < LOG_ROWS_PER_ANSWER && !InFlightIsFull()) {
    return false;
  }
  listenerInFlight.push_back(listenerUnasked);
  listenerUnasked = InFlight{0, 0};
  listenerUnaskedMessages = 0;
  return true;
}

namespace {

// What a held-back entry costs, roughly: its texts and the row around them.
size_t HeldBackSize(const LogEntry& entry) {
  // A message of 100 bytes with a logger of 20 and a thread of 6 counts as 190.
  return entry.message.size() + entry.logger.size() + entry.thread.size() + 64;
}

}  // namespace

// Call with logMutex held. pendingBytes must stay the sum of HeldBackSize over the queue, so
// entries are added and evicted with the same measure, the oldest going first.
void GameCallbacks::HoldBack(LogEntry entry) {
  // Measured before the move, which may leave the texts empty.
  pendingBytes += HeldBackSize(entry);
  pendingLogs.push_back(std::move(entry));
  // The newest entry always stays, even one larger than the limit (lines
  // are cut at MAX_PARTIAL_OUTPUT_SIZE).
  while (pendingBytes > MAX_PENDING_LOG_BYTES && pendingLogs.size() > 1) {
    pendingBytes -= HeldBackSize(pendingLogs.front());
    pendingLogs.pop_front();
    ++droppedLogs;
  }
}

void GameCallbacks::ClearHeldBack() {
  // Swapping with an empty deque releases the storage, which clear() need not do.
  std::deque<LogEntry>().swap(pendingLogs);
  pendingBytes = 0;
  droppedLogs = 0;
}

void GameCallbacks::Log(LogEntry entry) {
  std::vector<LogEntry> entries;
  entries.push_back(std::move(entry));
  LogRows(std::move(entries));
}

void GameCallbacks::LogRows(std::vector<LogEntry> entries) {
  if (entries.empty())
    return;
  if (LOG_IS_ON(INFO)) {
    // One statement, a line per entry: one write to the launcher log for a
    // whole chunk of game output.
    std::string text;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i > 0)
        text += '\n';
      text += entries[i].ToString();
    }
    LOG(INFO) << text;
  }

  // Queued and sent under the lock, so rows reach the window in call order.
  boost::lock_guard<boost::mutex> hold(logMutex);
  if (logListener) {
    QueueForListener(entries);
    return;
  }
  if (!startTime.is_not_a_date_time()) {
    const boost::posix_time::ptime now =
        boost::posix_time::second_clock::universal_time();
    if (now - startTime >= LOG_TIMEOUT) {
      // Nobody opened a log window in the first minute of play.
      ClearHeldBack();
      return;
    }
  }
  for (LogEntry& entry : entries)
    HoldBack(std::move(entry));
}

void GameCallbacks::QueueForListener(std::vector<LogEntry>& entries) {
  for (LogEntry& entry : entries) {
    listenerQueueBytes += HeldBackSize(entry);
    listenerQueue.push_back(std::move(entry));
  }
  // The newest entry always stays, as in the backlog.
  while ((listenerQueueBytes > MAX_QUEUED_LOG_BYTES ||
          listenerQueue.size() > MAX_QUEUED_LOG_ROWS) &&
         listenerQueue.size() > 1) {
    listenerQueueBytes -= HeldBackSize(listenerQueue.front());
    listenerQueue.pop_front();
    ++listenerDropped;
  }
  SendQueuedRows();
}

void GameCallbacks::SendQueuedRows(bool all) {
  while (logListener && !listenerQueue.empty() && (all || !InFlightIsFull())) {
    std::vector<LogEntry> rows;
    if (listenerDropped > 0) {
      rows.push_back(LogEntry(
          LogEntry::LEVEL_WARN,
          std::to_string(listenerDropped) +
              " log lines were dropped because the log window fell behind"));
      listenerDropped = 0;
    }
    size_t bytes = 0;
    while (!listenerQueue.empty() && rows.size() < MAX_LOG_ROWS_PER_MESSAGE &&
           (rows.empty() || bytes + HeldBackSize(listenerQueue.front()) <=
                                MAX_LOG_MESSAGE_BYTES)) {
      const size_t size = HeldBackSize(listenerQueue.front());
      bytes += size;
      listenerQueueBytes -= size;
      rows.push_back(std::move(listenerQueue.front()));
      listenerQueue.pop_front();
    }
    SendLogRows(logListener, rows.begin(), rows.end(),
                CountInFlight(bytes, rows.size()));
  }
}

bool GameCallbacks::InFlightIsFull() const {
  return listenerInFlightTotal.bytes >= MAX_LOG_BYTES_IN_FLIGHT ||
         listenerInFlightTotal.rows >= MAX_LOG_ROWS_IN_FLIGHT;
}

void GameCallbacks::SendAllQueuedRows() {
  boost::lock_guard<boost::mutex> hold(logMutex);
  SendQueuedRows(true);
}

void GameCallbacks::ClearQueue() {
  std::deque<LogEntry>().swap(listenerQueue);
  listenerQueueBytes = 0;
  listenerDropped = 0;
  std::deque<InFlight>().swap(listenerInFlight);
  listenerUnasked = InFlight{0, 0};
  listenerUnaskedMessages = 0;
  listenerInFlightTotal = InFlight{0, 0};
}

void GameCallbacks::OnLogRowsTaken(CefRefPtr<CefBrowser> listener) {
  boost::lock_guard<boost::mutex> hold(logMutex);
  if (!logListener || !listener || !logListener->IsSame(listener))
    return;
  // Answers come in the order the messages that asked went, and each
  // stands for the messages before it too.
  if (!listenerInFlight.empty()) {
    listenerInFlightTotal.bytes -= listenerInFlight.front().bytes;
    listenerInFlightTotal.rows -= listenerInFlight.front().rows;
    listenerInFlight.pop_front();
  }
  SendQueuedRows();
}

void GameCallbacks::SetLogListener(CefRefPtr<CefBrowser> listener) {
  boost::lock_guard<boost::mutex> hold(logMutex);
  logListener = listener;
  ClearQueue();
  if (!listener)
    return;  // no window: the backlog stays
  if (droppedLogs > 0) {
    pendingLogs.push_front(LogEntry(
        LogEntry::LEVEL_WARN,
        std::to_string(droppedLogs) +
            " older log lines were dropped before this window opened"));
  }
  // The backlog asks for an answer: whatever it holds, the next rows then
  // wait for no more than it.
  SendLogRows(listener, pendingLogs.begin(), pendingLogs.end(), true);
  listenerInFlightTotal = InFlight{pendingBytes, pendingLogs.size()};
  listenerInFlight.push_back(listenerInFlightTotal);
  ClearHeldBack();
}

void GameCallbacks::RemoveBrowser(CefRefPtr<CefBrowser> closed) {
  // Released after the lock: the last reference may go with them.
  CefRefPtr<CefBrowser> released_browser;
  CefRefPtr<CefBrowser> released_listener;
  boost::lock_guard<boost::mutex> hold(logMutex);
  if (browser && browser->IsSame(closed))
    released_browser.swap(browser);
  if (logListener && logListener->IsSame(closed)) {
    released_listener.swap(logListener);
    ClearQueue();
  }
}

bool GameCallbacks::IsBrowser(CefRefPtr<CefBrowser> other) const {
  CefRefPtr<CefBrowser> current = CurrentBrowser();
  return current && current->IsSame(other);
}

void GameCallbacks::OnPlaying(std::shared_ptr<Process> newProcess,
                              std::shared_ptr<Analytics> analytics,
                              FinishFunction newFinish) {
  // Keeps this object alive through the call, also when an ending path
  // releases the controller's reference.
  std::shared_ptr<GameCallbacks> self = weak_from_this().lock();
  finish = std::move(newFinish);
  process = std::move(newProcess);
  {
    boost::lock_guard<boost::mutex> hold(logMutex);
    startTime = boost::posix_time::second_clock::universal_time();
  }
  if (!self) {
    OnFailed({LaunchError(LaunchErrors::CANT_MONITOR_GAME_OUTPUT)
                  .WithDetails("The game callbacks are not shared")});
    return;
  }
  FinishPlaying(WatchAndStartProcess(std::move(analytics)));
}

bool GameCallbacks::WatchAndStartProcess(std::shared_ptr<Analytics> analytics) {
  std::weak_ptr<GameCallbacks> weak = weak_from_this();
  std::string error;
  if (!process) {
    OnFailed({LaunchError(LaunchErrors::CANT_RUN_JAVA)
                  .WithDetails("There is no game process")});
    return false;
  }
  if (!process->TrackGameLog(error, [weak](std::string chunk) {
        if (std::shared_ptr<GameCallbacks> callbacks = weak.lock())
          callbacks->OnGameLog(std::move(chunk));
      })) {
    OnFailed({LaunchError(LaunchErrors::CANT_MONITOR_GAME_OUTPUT)
                  .WithFile(process->GetExecutable())
                  .WithDetails(error)});
    return false;
  }
  if (!process->OnClose(
          [weak](int exitCode) {
            if (std::shared_ptr<GameCallbacks> callbacks = weak.lock())
              callbacks->OnGameClose(exitCode);
          },
          error)) {
    OnFailed({LaunchError(LaunchErrors::CANT_MONITOR_GAME).WithDetails(error)});
    return false;
  }
  bool started = false;
  try {
    started = process->Start(error);
  } catch (const std::exception& e) {
    // No thread for the process's handlers: the game never ran.
    error = e.what();
  }
  if (!started) {
    OnFailed({LaunchError(LaunchErrors::CANT_RUN_JAVA)
                  .WithFile(process->GetExecutable())
                  .WithDetails(error)});
    return false;
  }

  CefRefPtr<CefListValue> arguments = CefListValue::Create();
  arguments->SetInt(0, token);
  DispatchCallback(ON_PLAYING, arguments);

  // Read once: a service disabled later keeps the heartbeat, which then
  // sends nothing.
  if (analytics && analytics->enabled) {
    stopHeartbeat = analytics->RepeatEvent(
        *AnalyticsEvents::game_heartbeat, analytics->gameHeartbeatInterval,
        [weak]() -> CefRefPtr<CefDictionaryValue> {
          // A tick under way when the game ended finds no instance.
          if (std::shared_ptr<GameCallbacks> callbacks = weak.lock())
            return callbacks->BuildHeartbeatProperties();
          return CefDictionaryValue::Create();
        },
        true);
  }
  return true;
}

CefRefPtr<CefDictionaryValue> GameCallbacks::BuildHeartbeatProperties() {
  CefRefPtr<CefDictionaryValue> properties = CefDictionaryValue::Create();
  properties->SetInt("playId", token);
  // Post-increment: the first heartbeat carries 0, the next 1.
  properties->SetInt("sequenceId", heartbeatSequence++);
  return properties;
}

// Called after StartGame whether or not it succeeded. Setting the flags and taking the parked exit
// code happen under one lock, so an exit is seen either as parked or as arriving after playing was
// set up.
void GameCallbacks::FinishPlaying(bool started) {
  boost::optional<int> exitCode;
  {
    boost::lock_guard<boost::mutex> hold(playMutex);
    playingDone = true;
    gameStarted = started;
    // The swap empties deferredExit, so the code is taken once, and it is handled only after
    // playMutex is released.
    exitCode.swap(deferredExit);
  }
  if (exitCode)
    HandleGameClose(*exitCode);
}

void GameCallbacks::OnGameLog(std::string chunk) {
  // The rows of one chunk go on together, with the moment it arrived: one
  // statement in the launcher log, and messages of up to
  // MAX_LOG_ROWS_PER_MESSAGE rows to the log window.
  std::vector<LogEntry> rows;
  output.Read(std::move(chunk),
              boost::posix_time::microsec_clock::universal_time(), &rows);
  LogRows(std::move(rows));
}

void GameCallbacks::OnGameClose(int exitCode) {
  bool started;
  {
    boost::lock_guard<boost::mutex> hold(playMutex);
    if (!playingDone) {
      // OnPlaying is still under way; it runs the end once "playing" is out.
      deferredExit = exitCode;
      return;
    }
    started = gameStarted;
  }
  if (!started) {
    // Start reported a failure, and the instance has ended with it.
    LOG(WARNING) << "Exit code " << exitCode << " of a game whose start failed";
    return;
  }
  HandleGameClose(exitCode);
}

void GameCallbacks::HandleGameClose(int exitCode) {
  Log(LogEntry(LogEntry::LEVEL_INFO,
               "Process closed with exit code " + std::to_string(exitCode)));
  boost::filesystem::path reportPath;
  std::string reportText;
  const std::string leftOver = output.Finish();
  if (!leftOver.empty())
    Log(LogEntry(LogEntry::LEVEL_INFO, leftOver));

  CefRefPtr<CefBrowser> released;
  {
    boost::lock_guard<boost::mutex> hold(logMutex);
    // The log window hears nothing more of this instance, once it has what
    // waits for it (a bounded amount, sent without waiting for answers).
    SendQueuedRows(true);
    ClearQueue();
    released.swap(logListener);
    if (exitCode != 0) {
      // A later marker replaces an earlier one, its text too when its file
      // can be read.
      for (const boost::filesystem::path& path : output.CrashReportPaths()) {
        reportPath = path;
        ReadCrashReport(reportPath, reportText);
      }
    }
  }
  released = nullptr;

  if (stopHeartbeat)
    stopHeartbeat();
  // Either call ends the instance; nothing here touches it afterwards.
  if (exitCode != 0)
    OnCrashed(reportPath, reportText);
  else
    OnFinished();
}

// static
void GameCallbacks::ReadCrashReport(const boost::filesystem::path& path,
                                    std::string& text) {
  // Regular files only: a directory or FIFO fails to open.
  CefRefPtr<CefStreamReader> reader =
      CefStreamReader::CreateForFile(path.string());
  if (!reader) {
    const boost::system::error_code error = GetLastErrorCode();
    LOG(ERROR) << "Couldn't read crash report at " << path << " - "
               << error.message();
    return;
  }
  reader->Seek(0, SEEK_END);
  const int64 size = std::max<int64>(reader->Tell(), 0);
  reader->Seek(0, SEEK_SET);
  const size_t keep =
      std::min<uint64_t>(static_cast<uint64_t>(size), MAX_CRASH_REPORT_SIZE);
  text.assign(keep, '\0');
  text.resize(keep ? reader->Read(&text[0], 1, keep) : 0);
  if (static_cast<uint64_t>(size) > MAX_CRASH_REPORT_SIZE) {
    LOG(WARNING) << "Crash report at " << path << " has " << size
                 << " bytes; only the first " << MAX_CRASH_REPORT_SIZE
                 << " are kept";
  }
}
