#include "foundation/ConsoleLog.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>

namespace foundation {

void consoleLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // One write per line, so concurrent lines do not interleave mid-line.
  char line[4096];
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  fprintf(stderr, "%s: %s\n", program_invocation_short_name, line);
}

}  // namespace foundation
