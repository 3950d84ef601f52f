// CEF's logging macros: LOG, PLOG, LOG_IS_ON, CHECK, DCHECK, NOTIMPLEMENTED.
// A statement's stream arguments are evaluated only when its severity is at
// or above the minimum level. FATAL writes its line and then aborts.

#ifndef CEF_INCLUDE_BASE_CEF_LOGGING_H_
#define CEF_INCLUDE_BASE_CEF_LOGGING_H_

#include <sstream>
#include <string>

namespace cef {
namespace logging {

typedef int LogSeverity;
const LogSeverity LOG_VERBOSE = -1;
const LogSeverity LOG_INFO = 0;
const LogSeverity LOG_WARNING = 1;
const LogSeverity LOG_ERROR = 2;
const LogSeverity LOG_FATAL = 3;
const LogSeverity LOG_NUM_SEVERITIES = 4;

// The lowest severity that is written.
int GetMinLogLevel();

// One log statement. The destructor writes the collected line to the sink.
class LogMessage {
 public:
  LogMessage(const char* file, int line, LogSeverity severity);
  ~LogMessage();
  std::ostream& stream() { return stream_; }

 protected:
  const char* file_;
  int line_;
  LogSeverity severity_;
  std::ostringstream stream_;

 private:
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
};

// A log statement that appends ": " and the text of the errno that was
// current when the statement began.
class ErrnoLogMessage : public LogMessage {
 public:
  ErrnoLogMessage(const char* file, int line, LogSeverity severity);
  ~ErrnoLogMessage();

 private:
  int err_;
};

// Swallows the stream so that the ternary in LAZY_STREAM has type void.
class LogMessageVoidify {
 public:
  LogMessageVoidify() {}
  void operator&(std::ostream&) {}
};

}  // namespace logging
}  // namespace cef

// Minimum level as CEF's C API exposes it.
int cef_get_min_log_level();

#define LOG_IS_ON(severity) \
  ((::cef::logging::LOG_##severity) >= ::cef::logging::GetMinLogLevel())

#define LAZY_STREAM(stream, condition) \
  !(condition) ? (void)0 : ::cef::logging::LogMessageVoidify() & (stream)

#define LOG_STREAM(severity)                                 \
  ::cef::logging::LogMessage(__FILE__, __LINE__,             \
                             ::cef::logging::LOG_##severity) \
      .stream()
#define PLOG_STREAM(severity)                                     \
  ::cef::logging::ErrnoLogMessage(__FILE__, __LINE__,             \
                                  ::cef::logging::LOG_##severity) \
      .stream()

#define LOG(severity) LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity))
#define LOG_IF(severity, condition) \
  LAZY_STREAM(LOG_STREAM(severity), LOG_IS_ON(severity) && (condition))
#define PLOG(severity) LAZY_STREAM(PLOG_STREAM(severity), LOG_IS_ON(severity))

// CHECK stays on in every build.
#define CHECK(condition)                       \
  LAZY_STREAM(LOG_STREAM(FATAL), !(condition)) \
      << "Check failed: " #condition ". "

#if defined(NDEBUG) && !defined(DCHECK_ALWAYS_ON)
#define DCHECK_IS_ON() 0
#else
#define DCHECK_IS_ON() 1
#endif

// Without DCHECK_IS_ON the condition is still compiled but never evaluated.
#define DCHECK(condition)                                        \
  LAZY_STREAM(LOG_STREAM(FATAL), DCHECK_IS_ON() && !(condition)) \
      << "Check failed: " #condition ". "

#define DLOG(severity) \
  LAZY_STREAM(LOG_STREAM(severity), DCHECK_IS_ON() && LOG_IS_ON(severity))

#define NOTREACHED() DCHECK(false)

#define NOTIMPLEMENTED() \
  LOG(ERROR) << "Not implemented reached in " << __PRETTY_FUNCTION__

#endif  // CEF_INCLUDE_BASE_CEF_LOGGING_H_
