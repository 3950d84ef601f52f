/*
 * Holds one log line and turns it into its two outward forms: a single text line and a row of
 * strings for the log window. Both forms take the names of source and level from the same two
 * static functions, so they cannot drift apart. TimeFromEpochMS and LevelByString go the other way
 * and turn raw numbers and text into the values an entry stores. Times are counted from one shared
 * epoch in both directions.
 */
#include "shared/game/LogEntry.h"
#include "shared/io/LogText.h"

#include <cstdint>
#include <locale>
#include <utility>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

// The zero point of both conversions: 1500 becomes 1970-01-01 00:00:01.5 in TimeFromEpochMS, and
// ToCefList writes that time as "1500".
const boost::posix_time::ptime EPOCH(boost::gregorian::date(1970, 1, 1));

}  // namespace

LogEntry::LogEntry(Source source,
                   Level level,
                   std::string logger,
                   std::string thread,
                   std::string message,
                   boost::posix_time::ptime time)
    : source(source),
      level(level),
      logger(std::move(logger)),
      thread(std::move(thread)),
      message(std::move(message)),
      time(time) {}

// Delegates to the full constructor. The clock has to be the UTC one, because ToCefList subtracts
// an epoch without any time zone; local time would shift each row by the zone's offset.
LogEntry::LogEntry(Level level, std::string message)
    : LogEntry(SOURCE_LAUNCHER,
               level,
               "launcher",
               "main",
               // The launcher's lines name the page's values (ids, paths,
               // addresses), which may be huge.
               CutForLog(message, kMaxLoggedLineSize),
               boost::posix_time::microsec_clock::universal_time()) {}

std::string LogEntry::ToString() const {
  // Built in one buffer: the game's output passes through here line by line.
  const std::string sourceText = SourceToString(source);
  const std::string levelText = LevelToString(level);
  std::string text;
  text.reserve(sourceText.size() + logger.size() + thread.size() +
               levelText.size() + message.size() + 5);
  text.append(sourceText)
      .append("/")
      .append(logger)
      .append(" (")
      .append(thread)
      .append(") ")
      .append(levelText)
      .append(" ")
      .append(message);
  return text;
}

// A time 1,999 microseconds after the epoch gives "1", and one 1,999 microseconds before it gives
// "-1".
CefRefPtr<CefListValue> LogEntry::ToCefList() const {
  // Whole milliseconds, truncated toward zero.
  const int64_t ms = (time - EPOCH).total_microseconds() / 1000;
  CefRefPtr<CefListValue> row = CefListValue::Create();
  // Sent as text because a CEF list's integers have 32 bits, and present-day millisecond counts
  // are far beyond that range.
  row->SetString(0, std::to_string(ms));
  row->SetString(1, SourceToString(source));
  row->SetString(2, LevelToString(level));
  row->SetString(3, thread);
  row->SetString(4, message);
  // The logger comes last here, while ToString puts it right after the source. A reader of the row
  // goes by position, so the indices must not be reordered on one side alone.
  row->SetString(5, logger);
  return row;
}

// Any value other than SOURCE_LAUNCHER, even one outside the enum, reads as "game".
std::string LogEntry::SourceToString(Source source) {
  return source == SOURCE_LAUNCHER ? "launcher" : "game";
}

std::string LogEntry::LevelToString(Level level) {
  switch (level) {
    case LEVEL_FATAL:
      return "fatal";
    case LEVEL_ERROR:
      return "error";
    case LEVEL_WARN:
      return "warn";
    // Covers LEVEL_INFO as well as numbers outside the enum, so there is a name for every value.
    default:
      return "info";
  }
}

boost::posix_time::ptime LogEntry::TimeFromEpochMS(unsigned long long ms) {
  return EPOCH + boost::posix_time::milliseconds(ms);
}

// The whole text must match after lowering: "WARN" gives LEVEL_WARN, but "warning" and "warn "
// with a trailing space fall through to LEVEL_INFO.
LogEntry::Level LogEntry::LevelByString(const std::string& level) {
  const std::ctype<char>& ctype =
      std::use_facet<std::ctype<char>>(std::locale());
  std::string lower = level;
  for (char& c : lower)
    c = ctype.tolower(c);
  if (lower == "fatal")
    return LEVEL_FATAL;
  if (lower == "error")
    return LEVEL_ERROR;
  if (lower == "warn")
    return LEVEL_WARN;
  return LEVEL_INFO;
}
