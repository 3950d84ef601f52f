#include "InstallLauncherJarTask.h"

#include <atomic>

#include "File.h"
#include "LogFile.h"
#include "Platform.h"
#include "Settings.h"
#include "TaskRunner.h"
#include "Window.h"

InstallLauncherJarTask::InstallLauncherJarTask(const std::string& prefix,
                                               std::shared_ptr<Task> next,
                                               std::shared_ptr<Task> fallback,
                                               LogFile& log,
                                               TaskFactory& factory)
    : Task(log, factory),
      prefix(prefix),
      next(std::move(next)),
      fallback(std::move(fallback)) {}

bool InstallLauncherJarTask::run(TaskRunner& runner,
                                 Platform* platform,
                                 Window& window,
                                 Settings& settings,
                                 std::shared_ptr<Task>) {
  log << "Installing launcher jar" << std::endl;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  window.setOnClose([cancelled] { *cancelled = true; });
  window.setIndeterminate(true);
  window.setTitle("Unpacking launcher jar");
  log << "Unpacking launcher jar" << std::endl;
  window.setText("");
  window.setProgress(100);

  std::string lzma = prefix + "tmp.jar.lzma";
  File jar(prefix + "tmp.jar");
  bool unpacked = platform->unpackLZMA(lzma, jar.getPath());
  File(lzma).remove();
  window.setOnClose(nullptr);

  File installed(settings.launcherDir, settings.jarName);
  if (unpacked) {
    File previous(installed.getPath() + ".old");
    previous.remove();
    const bool hadPrevious = installed.exist();
    if (hadPrevious)
      File(installed).move(previous.getPath());
    if (jar.move(installed.getPath())) {
      previous.remove();
    } else {
      log << "Could not move " << jar.getPath() << " to " << installed.getPath()
          << std::endl;
      if (hadPrevious)
        previous.move(installed.getPath());
    }
  } else {
    log << "The launcher jar could not be unpacked; the installed jar is kept"
        << std::endl;
  }
  jar.remove();

  if (!*cancelled && next)
    runner.addTaskNext(next, shared_from_this());
  else if (fallback)
    runner.addTaskNext(fallback, shared_from_this());
  return true;
}
