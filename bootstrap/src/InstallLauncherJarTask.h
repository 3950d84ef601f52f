// Installs a downloaded launcher jar: decodes the ".lzma" download, moves the
// jar beside the installed one (copying it when the temporary folder lies on
// another file system) and puts it in place by StagedReplacement.
//
// The installed jar is replaced only by a completely decoded one; after a
// failure it stays, and the jar's failure message is queued next, as its
// download would. A window closed meanwhile does not stop the install; the
// run never ends here.

#ifndef BOOTSTRAP_SRC_INSTALLLAUNCHERJARTASK_H_
#define BOOTSTRAP_SRC_INSTALLLAUNCHERJARTASK_H_

#include <string>

#include "InstallTask.h"

class InstallLauncherJarTask : public InstallTask {
 public:
  // `prefix` + "tmp.jar.lzma" is the download.
  InstallLauncherJarTask(const std::string& prefix,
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

  std::string prefix;
};

#endif  // BOOTSTRAP_SRC_INSTALLLAUNCHERJARTASK_H_
