// Installs a downloaded runtime: the ".lzma" download holds a zip archive,
// which is unpacked in full into a staging folder beside the runtime folder
// and then moved into place by StagedReplacement.
//
// Only a complete unpack replaces anything: after a failure, or when the
// window was closed, the installed runtimes stay as they were and the
// settings name the runtime that is still installed. A failure queues the
// runtime's failure message next, as its download would. The run ends only
// when the window was closed and no runtime is installed: quietly, as a
// download the user interrupts ends it.

#ifndef BOOTSTRAP_SRC_INSTALLJAVATASK_H_
#define BOOTSTRAP_SRC_INSTALLJAVATASK_H_

#include <string>

#include "File.h"
#include "InstallTask.h"

class InstallJavaTask : public InstallTask {
 public:
  // `archivePath` is the download's path without its ".lzma" extension.
  InstallJavaTask(const std::string& archivePath,
                  const File& runtimeFolder,
                  std::shared_ptr<Task> next,
                  std::shared_ptr<Task> fallback,
                  LogFile& log,
                  TaskFactory& factory);

 private:
  // InstallTask methods:
  bool unpack(Platform* platform, Window& window, Settings& settings) override;
  Outcome install(bool unpacked,
                  bool closed,
                  Platform* platform,
                  Settings& settings) override;

  File archive;
  File runtimeFolder;
};

#endif  // BOOTSTRAP_SRC_INSTALLJAVATASK_H_
