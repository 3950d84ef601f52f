// The game process on the platform's task API: a task whose standard output
// is a pipe read by the pipe's reader thread, and whose end arrives on the
// task's termination thread.
//
// The exit is reported after the output the game wrote before it ended. A
// process the game started may have inherited the pipe and go on writing:
// after the exit the pipe is drained for a bounded time and amount only,
// then closed, so the end is reported all the same and the rest of that
// process's output is dropped (its writes then fail).
//
// Both handlers refer to the object through a weak reference, so a process
// released while its child runs is never touched again: its remaining output
// is read and dropped and its end goes unreported. The object must therefore
// be owned by a std::shared_ptr (as Process::Create makes it) when Start is
// called.

#ifndef LAUNCHER_SRC_OSX_OSXPROCESS_H_
#define LAUNCHER_SRC_OSX_OSXPROCESS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "foundation/FileHandle.h"
#include "foundation/Task.h"
#include "shared/game/Process.h"

class OSXProcess : public Process,
                   public std::enable_shared_from_this<OSXProcess> {
 public:
  OSXProcess(boost::filesystem::path executable,
             std::vector<std::string> arguments);
  // Releases the task; neither stops the child nor detaches the handlers.
  ~OSXProcess() override;

  // Process methods:
  // False also when the process has been started already.
  bool Start(std::string& error) override;
  // OnClose and TrackGameLog replace an earlier callback. After a successful
  // Start the handlers may be reading the callbacks, so they refuse (false,
  // with the reason in `error`).
  bool OnClose(std::function<void(int)> callback, std::string& error) override;
  bool TrackGameLog(std::string& error,
                    std::function<void(std::string)> callback) override;
  boost::filesystem::path GetExecutable() const override;

 private:
  // On the pipe's reader thread, one chunk at a time.
  static void HandleOutput(const std::weak_ptr<OSXProcess>& weak_process,
                           foundation::FileHandle& output);
  // On the task's termination thread, once.
  static void HandleTermination(const std::weak_ptr<OSXProcess>& weak_process,
                                foundation::Task& task);

  bool Launched() const;

  const boost::filesystem::path executable;
  const std::vector<std::string> arguments;
  // Written before Start only, so the handlers read them without a lock.
  std::function<void(int)> onClose;
  std::function<void(std::string)> onOutput;
  std::shared_ptr<foundation::Task> task;
};

#endif  // LAUNCHER_SRC_OSX_OSXPROCESS_H_
