// The reading of a game's standard output: chunks as the process hands them
// over go in, log rows come out, one per line or, when the game writes log4j
// XML, one per event; at the game's end the parser tells which crash reports
// the last lines name. A plain value with no lock and no browser: the game
// callbacks own one per instance and call it from the process's output
// handler, one chunk at a time, and once more from its exit handler after
// the last chunk.
//
// Bounded effort on any output: an unfinished line or event is held up to
// MAX_PARTIAL_OUTPUT_SIZE (past it the rest of it is dropped, with a warning
// row), and an event nested deeper than MAX_XML_DEPTH is rejected before
// the XML parser, which recurses once per level, sees it.

#ifndef LAUNCHER_SRC_SHARED_GAME_GAMEOUTPUTPARSER_H_
#define LAUNCHER_SRC_SHARED_GAME_GAMEOUTPUTPARSER_H_

#include <cstddef>
#include <string>
#include <vector>

#include <boost/circular_buffer.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>

#include "shared/game/LogEntry.h"

// The marker the game prints in front of the path of its crash report.
extern const std::string CRASH_HEADER;

class GameOutputParser {
 public:
  // Largest unfinished output line or event that is kept.
  static const size_t MAX_PARTIAL_OUTPUT_SIZE;
  // Deepest element nesting of a log4j event that is parsed; a deeper one
  // is rejected as malformed.
  static const int MAX_XML_DEPTH;
  // How many of the last lines (event messages, in XML mode) are searched
  // for the crash marker.
  static const size_t LAST_LINES;

  GameOutputParser();

  // The output is log4j XML events rather than plain lines, from the next
  // chunk on.
  void SetXML();
  bool IsXML() const { return xml_; }

  // Appends to `rows` the rows of every line or event that `chunk`
  // completes, in order: a plain line is a game row of its trimmed text; an
  // event a game row of its message, level, logger, thread and timestamp; an
  // event the XML parser refuses a game row of its trimmed text and a
  // launcher row of the reason. Rows without a time of their own take `now`,
  // the moment the chunk arrived. What follows the last delimiter waits for
  // the next chunk.
  void Read(std::string chunk,
            boost::posix_time::ptime now,
            std::vector<LogEntry>* rows);

  // At the game's end: the output that never got its delimiter, untrimmed
  // (empty when there is none). From then on it counts as the newest of the
  // last lines.
  std::string Finish();

  // The crash reports that the last LAST_LINES lines name (the text behind
  // CRASH_HEADER, trimmed), oldest first: the newest names the report.
  std::vector<boost::filesystem::path> CrashReportPaths() const;

 private:
  // One complete line or event, its delimiter included.
  void ReadSegment(std::string segment,
                   boost::posix_time::ptime now,
                   std::vector<LogEntry>* rows);
  void ReadEvent(const std::string& segment,
                 boost::posix_time::ptime now,
                 std::vector<LogEntry>* rows);

  bool xml_;
  std::string partial_;
  // Set while the rest of an over-long line is skipped; holds the bytes that
  // may begin the delimiter.
  bool skipping_;
  std::string skipped_tail_;
  boost::circular_buffer<std::string> last_lines_;
};

#endif  // LAUNCHER_SRC_SHARED_GAME_GAMEOUTPUTPARSER_H_
