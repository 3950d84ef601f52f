// The started game: a child process whose standard output the launcher reads
// and whose end it reports. The client starter creates one once the Java
// command line is known; the game callbacks register the output and exit
// callbacks and start it. The rest of the game road sees only this class.

#ifndef LAUNCHER_SRC_SHARED_GAME_PROCESS_H_
#define LAUNCHER_SRC_SHARED_GAME_PROCESS_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

class Process {
 public:
  // Releases the handle; the child process keeps running.
  virtual ~Process();

  // Starts the program with its arguments. On failure returns false and puts
  // a readable reason into `error`.
  virtual bool Start(std::string& error) = 0;

  // Registers the callback that receives the program's exit status once it
  // has ended. Called before Start.
  virtual bool OnClose(std::function<void(int)> callback,
                       std::string& error) = 0;

  // Registers the callback that receives the program's standard output,
  // chunk by chunk. Called before Start.
  virtual bool TrackGameLog(std::string& error,
                            std::function<void(std::string)> callback) = 0;

  // The program that is run, as an absolute path.
  virtual boost::filesystem::path GetExecutable() const = 0;

  // A process for `executable`, resolved against the current directory to a
  // canonical absolute path, with `arguments` (without the program itself).
  // Raises boost::filesystem::filesystem_error when the executable cannot be
  // resolved. Defined by the platform's implementation.
  static std::shared_ptr<Process> Create(boost::filesystem::path executable,
                                         std::vector<std::string> arguments);
};

#endif  // LAUNCHER_SRC_SHARED_GAME_PROCESS_H_
