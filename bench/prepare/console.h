// The benchmark's own messages, kept apart from the launcher's log, and the
// quoting of the paths in the peer commands it runs.
//
// The launcher's code under test logs a line for every file it fetches, as
// it does into its log file in a real run. The benchmark sends that log
// (standard error, also of the peer commands it runs) to a file, so that the
// work of writing it stays in the timed runs while the console shows only
// the benchmark's notes and summary lines.

#ifndef BENCH_PREPARE_CONSOLE_H_
#define BENCH_PREPARE_CONSOLE_H_

#include <string>

#include <boost/filesystem/path.hpp>

namespace bench_prepare {

// From now on standard error goes to `logFile` (truncated first); notes and
// failures still reach the original standard error.
void SendLogTo(const boost::filesystem::path& logFile);

// One line on the original standard error, prefixed with the program name.
void Note(const std::string& message);

// Notes the failure, with the log file's name once the log is redirected,
// and ends the program with status 1.
[[noreturn]] void Die(const std::string& message);

// `path` as one word of a shell command, in single quotes.
std::string ShellQuoted(const boost::filesystem::path& path);

}  // namespace bench_prepare

#endif  // BENCH_PREPARE_CONSOLE_H_
