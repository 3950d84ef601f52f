// Runs the launcher library's RunLauncher in a child process of its own, as
// the bootstrap would, and drives it from a task on its UI thread. CEF's
// context starts once per process, so every run gets a fresh child.

#ifndef TESTS_FUNCTIONAL_LAUNCHER_LAUNCHER_RUN_H_
#define TESTS_FUNCTIONAL_LAUNCHER_LAUNCHER_RUN_H_

#include <functional>
#include <string>

namespace launcher_test {

struct LauncherRun {
  // Handed to RunLauncher as they are.
  std::string workDir;
  std::string javaExecutable = "/usr/bin/java";
  std::string lockDir;
  // The child's current directory during the run, when not empty.
  std::string currentDir;
  // Runs in the child before RunLauncher, when not empty: a place for what
  // the launcher must find at its start (a server, settings, files).
  std::function<void()> before;
  // Runs once on the UI thread after the launcher window exists. It may
  // iterate the loop (the test controls' waits) and should end with the
  // launcher quitting, or the run times out.
  std::function<void()> drive;
  // Runs in the child after RunLauncher returned its result.
  std::function<void(int result)> after;
  // The child runs without DISPLAY and WAYLAND_DISPLAY, as from a terminal
  // with no desktop.
  bool withoutDisplay = false;
  // When not empty, the child's standard error goes to this file.
  std::string stderrFile;
  int timeoutSeconds = 60;
};

// Forks, runs `run` in the child and waits for it. Assertions in the child
// print as they fail and make the child fail; the parent then adds a
// failure, as it does when the child times out (it is killed) or crashes.
void RunLauncherInChild(const LauncherRun& run);

std::string ReadFile(const std::string& path);

}  // namespace launcher_test

#endif  // TESTS_FUNCTIONAL_LAUNCHER_LAUNCHER_RUN_H_
