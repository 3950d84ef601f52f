// The two functions the launcher library exports for the bootstrap, under
// plain C names. Both take the standard string type by constant reference, so
// the library and the program are built against the same standard library;
// the library copies what it keeps.

#ifndef LAUNCHER_INCLUDE_LAUNCHER_LAUNCHEREXPORTS_H_
#define LAUNCHER_INCLUDE_LAUNCHER_LAUNCHEREXPORTS_H_

#include <string>

#define LAUNCHER_EXPORT __attribute__((visibility("default")))

extern "C" {

// Hands over the bootstrap's version name, build commit and build time.
// Called once on the main thread, before RunLauncher; a later call replaces
// the stored value.
LAUNCHER_EXPORT void SetBootstrapVersionInfo(const std::string& name,
                                             const std::string& commit,
                                             const std::string& time);

// Runs the launcher on the calling (main) thread until it quits; returns 0.
// When the browser cannot start (no display) it says why in one line on
// standard error and returns 1 at once.
LAUNCHER_EXPORT int RunLauncher(const std::string& workDir,
                                const std::string& javaExecutable,
                                const std::string& lockDir,
                                int argc,
                                char** argv);
}

#endif  // LAUNCHER_INCLUDE_LAUNCHER_LAUNCHEREXPORTS_H_
