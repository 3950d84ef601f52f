/*
 * Builds log lines and writes them to one process-wide sink, a file or stderr. A LogMessage
 * collects text in its stream, and its destructor passes the text to the test observer and then,
 * with a prefix, to WriteLogLine. The sink's mutex covers both switching the file and writing a
 * line, so a file is not closed while a line is going into it.
 */
#include "include/base/cef_logging.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "src/base/log_sink.h"
#include "src/base/test_observer.h"

namespace {

// Indexed by severity, so the order must follow the values of the LOG_ constants.
const char* const kSeverityNames[] = {"INFO", "WARNING", "ERROR", "FATAL"};

std::atomic<int> g_min_level{cef::logging::LOG_INFO};

struct Sink {
  std::mutex lock;
  FILE* file = nullptr;  // Null: stderr.
};

Sink& GetSink() {
  static Sink* sink = new Sink();  // Never destroyed: logging may run late.
  return *sink;
}

// Values outside the table are mapped first, so the index stays in range.
const char* SeverityName(int severity) {
  if (severity < 0)
    return "VERBOSE";
  if (severity >= cef::logging::LOG_NUM_SEVERITIES)
    return "FATAL";
  return kSeverityNames[severity];
}

const char* BaseName(const char* file) {
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

// The result looks like "[12:15:0307/090501.000042:ERROR:task.cc(88)] ": process, thread, month
// and day, time with microseconds, severity, file and line. A very long file name is cut off by
// the size of buf.
std::string Prefix(const char* file, int line, int severity) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  char buf[128];
  std::snprintf(
      buf, sizeof(buf), "[%d:%ld:%02d%02d/%02d%02d%02d.%06ld:%s:%s(%d)] ",
      static_cast<int>(getpid()), static_cast<long>(syscall(SYS_gettid)),
      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
      local.tm_sec, now.tv_nsec / 1000, SeverityName(severity), BaseName(file),
      line);
  return buf;
}

}  // namespace

namespace cef_internal {

void SetLogFile(const std::string& path) {
  Sink& sink = GetSink();
  std::lock_guard<std::mutex> guard(sink.lock);
  if (sink.file)
    std::fclose(sink.file);
  // Null before the open, so that an empty path leaves the sink on stderr; a failed fopen does the
  // same.
  sink.file = nullptr;
  if (!path.empty()) {
    // Appending, as CEF does; the launcher removes an old file itself.
    sink.file = std::fopen(path.c_str(), "ae");
  }
}

void SetMinLogLevel(int min_severity) {
  g_min_level.store(min_severity);
}

void WriteLogLine(int severity, const std::string& line) {
  Sink& sink = GetSink();
  std::lock_guard<std::mutex> guard(sink.lock);
  // Text, newline and flush happen under one lock, so lines from several threads do not mix. The
  // flush gets a FATAL line out before the abort that follows it.
  FILE* out = sink.file ? sink.file : stderr;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fputc('\n', out);
  std::fflush(out);
  (void)severity;
}

}  // namespace cef_internal

namespace cef {
namespace logging {

// Relaxed is enough, as no other data is published through the level.
int GetMinLogLevel() {
  return g_min_level.load(std::memory_order_relaxed);
}

LogMessage::LogMessage(const char* file, int line, LogSeverity severity)
    : file_(file), line_(line), severity_(severity) {}

// Writing waits for the destructor because the text is streamed in after construction.
LogMessage::~LogMessage() {
  const std::string message = stream_.str();
  if (cef_internal::TestObserver* observer = cef_internal::GetTestObserver())
    observer->OnLogLine(severity_, message);
  cef_internal::WriteLogLine(severity_,
                             Prefix(file_, line_, severity_) + message);
  if (severity_ >= LOG_FATAL)
    std::abort();
}

// Saves errno now, since the expressions streamed in later may change it.
ErrnoLogMessage::ErrnoLogMessage(const char* file,
                                 int line,
                                 LogSeverity severity)
    : LogMessage(file, line, severity), err_(errno) {}

ErrnoLogMessage::~ErrnoLogMessage() {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(err_, buf, sizeof(buf));
  // This body runs before the base destructor, so the error text is in the stream when ~LogMessage
  // writes the line.
  stream() << ": " << text;
}

}  // namespace logging
}  // namespace cef

int cef_get_min_log_level() {
  return cef::logging::GetMinLogLevel();
}
