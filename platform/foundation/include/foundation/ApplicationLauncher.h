// Starting other programs: applications that outlive the caller, and child
// processes the caller may wait for.

#ifndef PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPLICATIONLAUNCHER_H_
#define PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPLICATIONLAUNCHER_H_

#include <string>
#include <vector>

namespace foundation {

// The program that starts an application: for a folder "Name.app" it is
// "Name.app/Contents/MacOS/Name"; any other path is the program itself.
std::string applicationExecutable(const std::string& application);

// Starts the application at `application` with `arguments` (not counting the
// program name) in a session of its own, detached from the caller: the call
// does not wait for it, it is not the caller's child (no zombie is left) and
// it inherits no descriptor but standard input, output and error. Returns
// false with a reason in `error` when the program could not be executed.
bool launchApplication(const std::string& application,
                       const std::vector<std::string>& arguments,
                       std::string& error);

// Starts `program` with `arguments` as a child process, in
// `workingDirectory` when that is non-empty; when `wait` is true, returns once
// it has ended. A relative `program` names a file relative to the caller's
// working directory, never to `workingDirectory`. Returns false with a reason
// in `error` when it could not be started. The child's exit status is not
// examined.
bool launchProcess(const std::string& program,
                   const std::vector<std::string>& arguments,
                   const std::string& workingDirectory,
                   bool wait,
                   std::string& error);

}  // namespace foundation

#endif  // PLATFORM_FOUNDATION_INCLUDE_FOUNDATION_APPLICATIONLAUNCHER_H_
