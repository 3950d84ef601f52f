// Log entries: one line of a game instance's log, written by the launcher
// about the instance or by the game itself.

#ifndef LAUNCHER_SRC_SHARED_GAME_LOGENTRY_H_
#define LAUNCHER_SRC_SHARED_GAME_LOGENTRY_H_

#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "include/cef_values.h"

// A plain value, copied into buffers and across threads.
class LogEntry {
 public:
  // Fixed underlying types: values from outside the list stay defined.
  enum Source : int {
    SOURCE_LAUNCHER = 0,
    SOURCE_GAME = 1,
  };

  enum Level : int {
    LEVEL_FATAL = 0,
    LEVEL_ERROR = 1,
    LEVEL_WARN = 2,
    LEVEL_INFO = 3,
  };

  // An entry of the game's output; the values are stored unchanged.
  LogEntry(Source source,
           Level level,
           std::string logger,
           std::string thread,
           std::string message,
           boost::posix_time::ptime time);
  // A line the launcher writes about an instance: source launcher, logger
  // "launcher", thread "main", stamped with the current UTC time; a message
  // longer than kMaxLoggedLineSize is cut (CutForLog).
  LogEntry(Level level, std::string message);

  // "source/logger (thread) level message"; no time.
  std::string ToString() const;
  // The log window's row: milliseconds since the epoch, source, level,
  // thread, message and logger, all as strings. A new list for the caller.
  CefRefPtr<CefListValue> ToCefList() const;

  static std::string SourceToString(Source source);
  static std::string LevelToString(Level level);
  static boost::posix_time::ptime TimeFromEpochMS(unsigned long long ms);
  // "fatal", "error" and "warn" in any case; everything else is info.
  static Level LevelByString(const std::string& level);

  Source source;
  Level level;
  std::string logger;
  std::string thread;
  std::string message;
  boost::posix_time::ptime time;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_LOGENTRY_H_
