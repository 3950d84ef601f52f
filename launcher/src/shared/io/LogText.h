// Values quoted in the launcher's log lines. A page can hand over texts of
// many megabytes (names, paths, settings), which would otherwise be written
// to the log whole, once for every line that names them; cut to a few KiB,
// with the cut said, they keep the log readable and small. Any thread.

#ifndef LAUNCHER_SRC_SHARED_IO_LOGTEXT_H_
#define LAUNCHER_SRC_SHARED_IO_LOGTEXT_H_

#include <cstddef>
#include <string>

#include <boost/filesystem/path.hpp>

// The most bytes of one value that a log line quotes, and of a whole line
// that the launcher writes about a game instance (which quotes several).
constexpr size_t kMaxLoggedValueSize = 4096;
constexpr size_t kMaxLoggedLineSize = 16384;

// `value` whole when it has at most `limit` bytes; else its first bytes (a
// UTF-8 sequence is never split) followed by " [... N more bytes]".
std::string CutForLog(const std::string& value,
                      size_t limit = kMaxLoggedValueSize);
// The same for a path; the result streams in boost's quoted form, as the
// path itself does.
boost::filesystem::path CutForLog(const boost::filesystem::path& value);

// `path` as boost::filesystem streams it: in double quotes, with "&"
// escaping a quote or an "&" inside. Whole; cut it first where it may be
// long.
std::string Quoted(const boost::filesystem::path& path);

#endif  // LAUNCHER_SRC_SHARED_IO_LOGTEXT_H_
