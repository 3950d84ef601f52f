// A launcher library for tests: it records each call of its exports, one
// line per value, to the file named by TESSALINE_RECORD_FILE, and returns.
//
// Record format: "SetBootstrapVersionInfo", name, commit, time; then
// "RunLauncher", workDir, javaExecutable, lockDir, argc and every argv
// element; then "cwd" and the working directory during the call.

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "launcher/LauncherExports.h"

namespace {

void record(std::initializer_list<std::string> lines) {
  const char* path = getenv("TESSALINE_RECORD_FILE");
  if (!path)
    return;
  std::ofstream out(path, std::ios::app | std::ios::binary);
  for (const std::string& line : lines)
    out << line << '\n';
}

}  // namespace

void SetBootstrapVersionInfo(const std::string& name,
                             const std::string& commit,
                             const std::string& time) {
  record({"SetBootstrapVersionInfo", name, commit, time});
}

int RunLauncher(const std::string& workDir,
                const std::string& javaExecutable,
                const std::string& lockDir,
                int argc,
                char** argv) {
  record(
      {"RunLauncher", workDir, javaExecutable, lockDir, std::to_string(argc)});
  for (int i = 0; i < argc; ++i)
    record({argv[i]});
  char cwd[PATH_MAX];
  record({"cwd", getcwd(cwd, sizeof(cwd)) ? cwd : ""});
  return 0;
}
