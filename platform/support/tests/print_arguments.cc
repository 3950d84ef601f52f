// Writes what ProcessArguments() gives for this process to stdout, each
// argument followed by a NUL, for process_arguments_test.cc.

#include <cstdio>
#include <string>

#include "platform_support/process_arguments.h"

int main() {
  for (const std::string& argument : platform_support::ProcessArguments()) {
    fwrite(argument.data(), 1, argument.size(), stdout);
    fputc('\0', stdout);
  }
  return 0;
}
