#include "shared/game/GameOutputParser.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include <boost/algorithm/string/trim.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

const std::string CRASH_HEADER =
    "#@!@# Game crashed! Crash report saved to: #@!@# ";

const size_t GameOutputParser::MAX_PARTIAL_OUTPUT_SIZE = 1024 * 1024;
const int GameOutputParser::MAX_XML_DEPTH = 64;
const size_t GameOutputParser::LAST_LINES = 5;

namespace {

const char XML_DELIMITER[] = "</log4j:Event>";
const char PLAIN_DELIMITER[] = "\n";

// The latest timestamp an entry can carry: 9999-12-31 23:59:59.999 UTC.
const long long MAX_EPOCH_MS = 253402300799999LL;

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

GameOutputParser::GameOutputParser()
    : xml_(false), skipping_(false), last_lines_(LAST_LINES) {}

void GameOutputParser::SetXML() {
  xml_ = true;
}

void GameOutputParser::Read(std::string chunk,
                            boost::posix_time::ptime now,
                            std::vector<LogEntry>* rows) {
  const std::string delimiter = xml_ ? XML_DELIMITER : PLAIN_DELIMITER;

  if (skipping_) {
    // The rest of an over-long line is dropped up to its delimiter, which
    // may have begun in the previous chunk.
    std::string window = skipped_tail_ + chunk;
    const size_t at = window.find(delimiter);
    if (at == std::string::npos) {
      skipped_tail_ = window.substr(
          window.size() - std::min(window.size(), delimiter.size() - 1));
      return;
    }
    skipping_ = false;
    skipped_tail_.clear();
    chunk = window.substr(at);
  }

  partial_.append(chunk);
  size_t position = 0;
  for (size_t at = partial_.find(delimiter, position); at != std::string::npos;
       at = partial_.find(delimiter, position)) {
    const size_t end = at + delimiter.size();
    ReadSegment(partial_.substr(position, end - position), now, rows);
    position = end;
  }
  partial_.erase(0, position);

  if (partial_.size() > MAX_PARTIAL_OUTPUT_SIZE) {
    skipped_tail_ = partial_.substr(
        partial_.size() - std::min(partial_.size(), delimiter.size() - 1));
    partial_.resize(MAX_PARTIAL_OUTPUT_SIZE);
    skipping_ = true;
    rows->push_back(LogEntry(LogEntry::LEVEL_WARN,
                             "Game output without an end passed " +
                                 std::to_string(MAX_PARTIAL_OUTPUT_SIZE) +
                                 " bytes; the rest of it is dropped"));
  }
}

void GameOutputParser::ReadSegment(std::string segment,
                                   boost::posix_time::ptime now,
                                   std::vector<LogEntry>* rows) {
  // The whitespace of the C locale, tested without a locale: boost's own
  // test asks the global locale's facet for every byte.
  boost::algorithm::trim_if(
      segment, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
  if (xml_) {
    ReadEvent(segment, now, rows);
    return;
  }
  last_lines_.push_back(segment);
  rows->push_back(LogEntry(LogEntry::SOURCE_GAME, LogEntry::LEVEL_INFO, "game",
                           "", std::move(segment), now));
}

void GameOutputParser::ReadEvent(const std::string& segment,
                                 boost::posix_time::ptime now,
                                 std::vector<LogEntry>* rows) {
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
    rows->push_back(LogEntry(LogEntry::SOURCE_GAME, LogEntry::LEVEL_ERROR,
                             "game", "", segment, now));
    rows->push_back(LogEntry(LogEntry::SOURCE_LAUNCHER, LogEntry::LEVEL_ERROR,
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
          : now;
  last_lines_.push_back(message);
  rows->push_back(LogEntry(LogEntry::SOURCE_GAME,
                           LogEntry::LevelByString(level), std::move(logger),
                           std::move(thread), std::move(message), time));
}

std::string GameOutputParser::Finish() {
  std::string left;
  left.swap(partial_);
  if (!left.empty())
    last_lines_.push_back(left);
  return left;
}

std::vector<boost::filesystem::path> GameOutputParser::CrashReportPaths()
    const {
  std::vector<boost::filesystem::path> paths;
  for (const std::string& line : last_lines_) {
    const size_t at = line.find(CRASH_HEADER);
    if (at != std::string::npos) {
      paths.push_back(
          boost::algorithm::trim_copy(line.substr(at + CRASH_HEADER.size())));
    }
  }
  return paths;
}
