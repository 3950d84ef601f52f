/*
 * Writes messages through g_console, which starts as standard error and becomes a copy of the
 * original descriptor once SendLogTo has pointed descriptor 2 at the log.
 */
#include "console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace bench_prepare {

namespace {

FILE* g_console = stderr;
std::string g_logFile;

}  // namespace

void SendLogTo(const boost::filesystem::path& logFile) {
  // Copied before dup2 replaces descriptor 2, or the console would be lost; close-on-exec keeps
  // the copy out of the peer commands.
  const int console = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const int log =
      open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FILE* stream = console >= 0 ? fdopen(console, "w") : nullptr;
  if (log < 0 || !stream || dup2(log, STDERR_FILENO) < 0)
    Die("cannot send the log to " + logFile.string());
  close(log);
  g_console = stream;
  g_logFile = logFile.string();
}

void Note(const std::string& message) {
  fprintf(g_console, "bench_prepare: %s\n", message.c_str());
  fflush(g_console);
}

void Die(const std::string& message) {
  Note(g_logFile.empty() ? message
                         : message + " (the log is in " + g_logFile + ")");
  exit(1);
}

std::string ShellQuoted(const boost::filesystem::path& path) {
  std::string text = "'";
  for (char c : path.string()) {
    // A quote closes the word, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
    if (c == '\'')
      text += "'\\''";
    else
      text += c;
  }
  return text + "'";
}

}  // namespace bench_prepare
