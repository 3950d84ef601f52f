// The game's output and end: output chunks become log entries (one per line,
// or one per log4j XML event), and the exit status with the crash-report
// marker among the last lines decides between "finished" and "crashed".

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>

#include <boost/algorithm/string/trim.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <boost/thread/lock_guard.hpp>

#include "include/base/cef_logging.h"
#include "include/cef_stream.h"
#include "osx/io/OSXSystemUtils.h"
#include "shared/game/GameCallbacks.h"

const boost::posix_time::time_duration LOG_TIMEOUT =
    boost::posix_time::seconds(60);
const std::string CRASH_HEADER =
    "#@!@# Game crashed! Crash report saved to: #@!@# ";

const size_t GameCallbacks::MAX_CRASH_REPORT_SIZE = 4 * 1024 * 1024;
const size_t GameCallbacks::MAX_PARTIAL_OUTPUT_SIZE = 1024 * 1024;
const int GameCallbacks::MAX_XML_DEPTH = 64;

namespace {

const char XML_DELIMITER[] = "</log4j:Event>";
const char PLAIN_DELIMITER[] = "\n";

// The latest timestamp an entry can carry: 9999-12-31 23:59:59.999 UTC.
const long long MAX_EPOCH_MS = 253402300799999LL;

boost::posix_time::ptime Now() {
  return boost::posix_time::microsec_clock::universal_time();
}

// Moves `at` past the next `end` in `text`; to the end of it when none
// follows.
void SkipPast(const std::string& text, const char* end, size_t* at) {
  const size_t found = text.find(end, *at);
  *at = found == std::string::npos
            ? text.size()
            : found + std::char_traits<char>::length(end);
}

// Whether the elements of `xml` nest deeper than `limit`, counted the way the
// XML parser descends: one level per element, self-closing ones included, a
// closing tag going back one. Comments, CDATA sections and processing
// instructions are skipped whole, and quoted attribute values may hold ">".
// Where the count could differ from the parser's it counts more, never less.
// One pass, no recursion: the parser recurses once per level and must never
// be handed more than the reader thread's stack holds.
bool NestsDeeperThan(const std::string& xml, int limit) {
  int depth = 0;
  size_t at = 0;
  while ((at = xml.find('<', at)) != std::string::npos) {
    if (xml.compare(at, 4, "<!--") == 0) {
      SkipPast(xml, "-->", &at);
    } else if (xml.compare(at, 9, "<![CDATA[") == 0) {
      SkipPast(xml, "]]>", &at);
    } else if (xml.compare(at, 2, "<?") == 0) {
      SkipPast(xml, "?>", &at);
    } else if (xml.compare(at, 2, "<!") == 0) {
      // A declaration, skipped to its first ">": what an internal subset
      // holds after that can only count as more depth, never as less.
      SkipPast(xml, ">", &at);
    } else if (xml.compare(at, 2, "</") == 0) {
      // Above the outermost element a closing tag is an error the parser
      // reports; it never lowers the depth below zero.
      depth = std::max(0, depth - 1);
      SkipPast(xml, ">", &at);
    } else {
      if (++depth > limit)
        return true;
      char quote = 0;
      for (++at; at < xml.size(); ++at) {
        const char c = xml[at];
        if (quote) {
          if (c == quote)
            quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
      }
      if (at < xml.size() && xml[at - 1] == '/')
        --depth;  // self-closing
      SkipPast(xml, ">", &at);
    }
  }
  return false;
}

}  // namespace

void GameCallbacks::OnGameLog(std::string chunk) {
  const std::string delimiter = xmlLogging ? XML_DELIMITER : PLAIN_DELIMITER;

  if (skippingOutput) {
    // The rest of an over-long line is dropped up to its delimiter, which
    // may have begun in the previous chunk.
    std::string window = skippedTail + chunk;
    const size_t at = window.find(delimiter);
    if (at == std::string::npos) {
      skippedTail = window.substr(
          window.size() - std::min(window.size(), delimiter.size() - 1));
      return;
    }
    skippingOutput = false;
    skippedTail.clear();
    chunk = window.substr(at);
  }

  // The rows of one chunk go on together: one statement in the launcher
  // log, and messages of up to MAX_LOG_ROWS_PER_MESSAGE rows to the log
  // window.
  std::vector<LogEntry> rows;
  partialOutput.append(chunk);
  size_t position = 0;
  for (size_t at = partialOutput.find(delimiter, position);
       at != std::string::npos; at = partialOutput.find(delimiter, position)) {
    const size_t end = at + delimiter.size();
    HandleOutputSegment(partialOutput.substr(position, end - position), rows);
    position = end;
  }
  partialOutput.erase(0, position);

  if (partialOutput.size() > MAX_PARTIAL_OUTPUT_SIZE) {
    skippedTail = partialOutput.substr(
        partialOutput.size() -
        std::min(partialOutput.size(), delimiter.size() - 1));
    partialOutput.resize(MAX_PARTIAL_OUTPUT_SIZE);
    skippingOutput = true;
    rows.push_back(LogEntry(LogEntry::LEVEL_WARN,
                            "Game output without an end passed " +
                                std::to_string(MAX_PARTIAL_OUTPUT_SIZE) +
                                " bytes; the rest of it is dropped"));
  }
  LogRows(std::move(rows));
}

void GameCallbacks::HandleOutputSegment(std::string segment,
                                        std::vector<LogEntry>& rows) {
  // The whitespace of the C locale, tested without a locale: boost's own
  // test asks the global locale's facet for every byte.
  boost::algorithm::trim_if(
      segment, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
  if (xmlLogging) {
    HandleXMLEvent(segment, rows);
    return;
  }
  lastLines.push_back(segment);
  rows.push_back(LogEntry(LogEntry::SOURCE_GAME, LogEntry::LEVEL_INFO, "game",
                          "", std::move(segment), Now()));
}

void GameCallbacks::HandleXMLEvent(const std::string& segment,
                                   std::vector<LogEntry>& rows) {
  namespace pt = boost::property_tree;
  pt::ptree tree;
  bool rejected = false;
  std::string rejection;
  // Any text the game prints becomes part of the next event, so an event
  // may be anything: one nested too deep is rejected before the parser,
  // which recurses per level, sees it.
  if (NestsDeeperThan(segment, MAX_XML_DEPTH)) {
    rejected = true;
    rejection = "XML event nested deeper than " +
                std::to_string(MAX_XML_DEPTH) + " levels";
  } else {
    try {
      std::istringstream in(segment);
      pt::read_xml(
          in, tree,
          pt::xml_parser::no_comments | pt::xml_parser::trim_whitespace);
    } catch (const pt::xml_parser::xml_parser_error& error) {
      rejected = true;
      rejection = error.message();
    }
  }
  if (rejected) {
    const boost::posix_time::ptime now = Now();
    rows.push_back(LogEntry(LogEntry::SOURCE_GAME, LogEntry::LEVEL_ERROR,
                            "game", "", segment, now));
    rows.push_back(LogEntry(LogEntry::SOURCE_LAUNCHER, LogEntry::LEVEL_ERROR,
                            "monitor", "Process Monitor", rejection, now));
    return;
  }

  // A value the event lacks reads as empty; a timestamp that is missing, not
  // an integer or out of range reads as now.
  std::string message = tree.get<std::string>("log4j:Event.log4j:Message", "");
  const std::string level =
      tree.get<std::string>("log4j:Event.<xmlattr>.level", "");
  const boost::optional<long long> timestamp =
      tree.get_optional<long long>("log4j:Event.<xmlattr>.timestamp");
  std::string thread =
      tree.get<std::string>("log4j:Event.<xmlattr>.thread", "");
  std::string logger =
      tree.get<std::string>("log4j:Event.<xmlattr>.logger", "");

  const boost::posix_time::ptime time =
      timestamp && *timestamp >= 0 && *timestamp <= MAX_EPOCH_MS
          ? LogEntry::TimeFromEpochMS(*timestamp)
          : Now();
  lastLines.push_back(message);
  rows.push_back(LogEntry(LogEntry::SOURCE_GAME, LogEntry::LevelByString(level),
                          std::move(logger), std::move(thread),
                          std::move(message), time));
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
  if (!partialOutput.empty()) {
    Log(LogEntry(LogEntry::LEVEL_INFO, partialOutput));
    lastLines.push_back(partialOutput);
  }

  CefRefPtr<CefBrowser> released;
  {
    boost::lock_guard<boost::mutex> hold(logMutex);
    // The log window hears nothing more of this instance, once it has what
    // waits for it (a bounded amount, sent without waiting for answers).
    SendQueuedRows(true);
    ClearQueue();
    released.swap(logListener);
    if (exitCode != 0) {
      // A later marker replaces an earlier one.
      for (const std::string& line : lastLines) {
        const size_t at = line.find(CRASH_HEADER);
        if (at == std::string::npos)
          continue;
        reportPath =
            boost::algorithm::trim_copy(line.substr(at + CRASH_HEADER.size()));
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
