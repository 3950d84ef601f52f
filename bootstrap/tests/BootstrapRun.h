// A bundle of its own for each functional test: the real bootstrap program,
// the recording launcher library and (optionally) the recording updater laid
// out as the program expects, and a way to run the program in it.

#ifndef BOOTSTRAP_TESTS_BOOTSTRAPRUN_H_
#define BOOTSTRAP_TESTS_BOOTSTRAPRUN_H_

#include <string>
#include <vector>

#include "TestSupport.h"

struct RunResult {
  // The exit status, or -1 when the program did not end normally in time.
  int exitStatus = -1;
  std::string standardError;
};

class BootstrapBundle {
 public:
  // `launcher` is the launcher library the bundle holds: the recording one
  // unless a test asks for the real one.
  explicit BootstrapBundle(bool withUpdater = true,
                           const std::string& launcher = RECORDING_LAUNCHER);

  std::string root() const { return temp_.path(); }
  std::string bundle() const { return temp_ / "Tessaline.app"; }
  std::string contents() const { return bundle() + "/Contents"; }
  std::string executable() const { return contents() + "/MacOS/bootstrap"; }
  // Where the program's application-data folder lies (XDG_DATA_HOME).
  std::string dataFolder() const { return temp_ / "data/tessaline"; }
  // The folder the program is started from.
  std::string startFolder() const { return temp_ / "start"; }
  std::string updaterRecord() const { return temp_ / "updater-record.txt"; }

  // A runtime folder named `version` with "bin/java" and "lib/jspawnhelper",
  // neither executable yet.
  void installRuntime(const std::string& version);

  // Runs the program with `arguments` after its own path; the configuration
  // server's base URL is `metaUrl`; no display.
  RunResult run(const std::vector<std::string>& arguments,
                const std::string& metaUrl);
  // The same, from a copy of the bundle on a read-only file system in a
  // private mount namespace. False when this machine cannot make one.
  bool runReadOnly(const std::vector<std::string>& arguments,
                   const std::string& metaUrl,
                   RunResult& result);

  std::string log() const;
  // The recording launcher's lines; empty when it was not called.
  std::vector<std::string> launcherRecord() const;

 private:
  RunResult runCommand(const std::vector<std::string>& command,
                       const std::string& metaUrl);

  testing_support::ScopedTempDir temp_;
};

// The lines of `text`, without their line breaks.
std::vector<std::string> splitLines(const std::string& text);

#endif  // BOOTSTRAP_TESTS_BOOTSTRAPRUN_H_
