/*
 * Lays out a bundle in a temporary folder, runs the bootstrap program in it as a child process and
 * gathers what it left behind. Both ways of running build a command line and end in runCommand,
 * which sets the environment, waits with a time limit and reads back standard error. Other results
 * come through files: the programs learn the record paths from the environment, and the accessors
 * read those files after the run.
 */
#include "BootstrapRun.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace fs = boost::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Sets the mode to 0755 explicitly, so the copy can run whatever mode the source had. The parent
// folders come first, as copy_file does not create them.
void copyExecutable(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy_file(from, to, fs::copy_option::overwrite_if_exists);
  fs::permissions(to, fs::owner_all | fs::group_read | fs::group_exe |
                          fs::others_read | fs::others_exe);
}

}  // namespace

// A final line break adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b". An empty argument in a record therefore keeps its place.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

BootstrapBundle::BootstrapBundle(bool withUpdater,
                                 const std::string& launcher) {
  copyExecutable(BOOTSTRAP_EXECUTABLE, executable());
  copyExecutable(launcher,
                 contents() + "/Frameworks/launcher.framework/launcher");
  if (withUpdater) {
    copyExecutable(RECORDING_UPDATER, contents() +
                                          "/Tessaline Updater.app/Contents/"
                                          "MacOS/Tessaline Updater");
  }
  // The child changes into this folder before it starts the program and gives up with status 98 if
  // it cannot.
  fs::create_directories(startFolder());
}

void BootstrapBundle::installRuntime(const std::string& version) {
  const std::string runtime = contents() + "/runtime/jre-x64/" + version;
  writeFile(runtime + "/bin/java", "#!/bin/sh\n");
  writeFile(runtime + "/lib/jspawnhelper", "helper");
  // Not executable on purpose, so a test can show that the program sets the mode itself.
  chmod((runtime + "/bin/java").c_str(), 0644);
  chmod((runtime + "/lib/jspawnhelper").c_str(), 0644);
}

RunResult BootstrapBundle::run(const std::vector<std::string>& arguments,
                               const std::string& metaUrl) {
  std::vector<std::string> command = {executable()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runCommand(command, metaUrl);
}

bool BootstrapBundle::runReadOnly(const std::vector<std::string>& arguments,
                                  const std::string& metaUrl,
                                  RunResult& result) {
  // A trial run tells whether this machine allows a private mount namespace at all.
  if (system("unshare -m --propagation private true >/dev/null 2>&1") != 0)
    return false;
  const std::string mountPoint = temp_ / "readonly";
  fs::create_directories(mountPoint);
  // Exit status 99: the read-only copy could not be made.
  std::vector<std::string> command = {
      "unshare",
      "-m",
      "--propagation",
      "private",
      "sh",
      "-c",
      "m=$1; s=$2; shift 2; "
      "mount -t tmpfs none \"$m\" || exit 99; "
      "cp -a \"$s\" \"$m/\" || exit 99; "
      "mount -o remount,ro \"$m\" || exit 99; "
      "exec \"$m/Tessaline.app/Contents/MacOS/bootstrap\" \"$@\"",
      "sh",
      mountPoint,
      bundle()};
  // In the script, "$1" is the mount point and "$2" the bundle; after "shift 2" these arguments
  // are what "$@" passes on. The exec hands the shell's process to the program, so its exit status
  // arrives unchanged.
  command.insert(command.end(), arguments.begin(), arguments.end());
  result = runCommand(command, metaUrl);
  return result.exitStatus != 99;
}

RunResult BootstrapBundle::runCommand(const std::vector<std::string>& command,
                                      const std::string& metaUrl) {
  const std::string errorFile = temp_ / "stderr.txt";
  std::vector<std::string> environment;
  // No display, so a message goes to standard error; the rest is set below.
  auto replaced = [](const std::string& variable) {
    // The "=" belongs to each name, so "HOME=/x" matches while "HOMEPAGE=/x" does not. Inherited
    // entries must go, because a lookup could otherwise find them before the ones added below.
    for (const char* name :
         {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_DATA_HOME=", "HOME=",
          "TESSALINE_META_URL=", "TESSALINE_RECORD_FILE=",
          "TESSALINE_UPDATER_RECORD="}) {
      if (variable.compare(0, strlen(name), name) == 0)
        return true;
    }
    return false;
  };
  for (char** entry = environ; *entry; ++entry) {
    if (!replaced(*entry))
      environment.push_back(*entry);
  }
  environment.push_back("XDG_DATA_HOME=" + (temp_ / "data"));
  environment.push_back("HOME=" + (temp_ / "home"));
  environment.push_back("TESSALINE_META_URL=" + metaUrl);
  environment.push_back("TESSALINE_RECORD_FILE=" +
                        (temp_ / "launcher-record.txt"));
  environment.push_back("TESSALINE_UPDATER_RECORD=" + updaterRecord());

  std::vector<char*> argv, envp;
  // A copy, since argv needs writable strings. The pointers lead into these strings, so neither
  // vector may change before the exec.
  std::vector<std::string> strings = command;
  for (std::string& s : strings)
    argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : environment)
    envp.push_back(s.data());
  envp.push_back(nullptr);
  // Built before the fork, so the child has no string to allocate.
  const std::string start = startFolder();

  RunResult result;
  pid_t child = fork();
  if (child == 0) {
    int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err, 2);
    if (chdir(start.c_str()) != 0)
      _exit(98);
    execvpe(argv[0], argv.data(), envp.data());
    // Reached only when the exec fails. _exit skips the exit handlers and buffered output
    // inherited from the parent.
    _exit(97);
  }
  int status = 0;
  // Polls 6000 times with 10 ms between, so the program has about a minute.
  for (int i = 0; i < 6000; ++i) {
    pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      // A program ended by a signal keeps the status -1, as does one that runs out of time.
      if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
      result.standardError = readFile(errorFile);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  // Waits for the killed child, so that no zombie process stays behind.
  waitpid(child, &status, 0);
  result.standardError = readFile(errorFile);
  return result;
}

std::string BootstrapBundle::log() const {
  return readFile(dataFolder() + "/nativelog.txt");
}

std::vector<std::string> BootstrapBundle::launcherRecord() const {
  // The recording launcher appends to its file, so a second run of the same bundle adds its lines
  // after the first run's.
  return splitLines(readFile(temp_ / "launcher-record.txt"));
}
