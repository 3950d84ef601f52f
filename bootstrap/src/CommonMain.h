// The bootstrap's portable entry: prepares the settings and runs the task
// queue, starting with the configuration check. The macOS main() makes its
// own update decision and does not call it.

#ifndef BOOTSTRAP_SRC_COMMONMAIN_H_
#define BOOTSTRAP_SRC_COMMONMAIN_H_

#include <string>
#include <vector>

class LogFile;
class Platform;
class Window;

// `args` is the process's argument vector, the program path first; the
// settings append to it. `window` must not be null. "--clean" (the whole
// argument) removes the installation instead of running any task.
void commonMain(Platform* platform,
                Window* window,
                LogFile& log,
                std::vector<std::string>& args);

// Removes the installation below the working directory; reports nothing.
void clean(Platform* platform);

#endif  // BOOTSTRAP_SRC_COMMONMAIN_H_
