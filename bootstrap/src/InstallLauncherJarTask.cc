/*
 * Replaces the installed launcher jar with a downloaded one and queues the task that follows. The
 * download is decoded in the temporary place, moved to a staging path beside the installed jar and
 * committed from there, so a failure before the commit does not touch the installed jar. On
 * success the settings get the new jar's hash. On failure a message task is queued in place of the
 * next task and the fallback.
 */
#include "InstallLauncherJarTask.h"

#include <atomic>

#include "File.h"
#include "LogFile.h"
#include "PlatformCommon.h"
#include "Settings.h"
#include "StagedReplacement.h"
#include "TaskFactory.h"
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

  // The prefix is joined as plain text, with no separator: "tmp/launcher" gives
  // "tmp/launchertmp.jar.lzma".
  std::string lzma = prefix + "tmp.jar.lzma";
  File jar(prefix + "tmp.jar");
  const File installed(settings.launcherDir, settings.jarName);
  // Beside the installed jar, which the temporary folder need not be.
  const File staged = stagingFolderFor(installed);
  // Settles what an interrupted earlier run left at the staging path before that path is used
  // again.
  StagedReplacement::finishInterrupted(staged, log);
  bool unpacked = platform->unpackLZMA(lzma, jar.getPath());
  File(lzma).remove();
  window.setOnClose(nullptr);

  bool done = false;
  if (!unpacked) {
    log << "The launcher jar could not be unpacked; the installed jar is kept"
        << std::endl;
  } else if (!jar.move(staged.getPath())) {
    log << "Could not move " << jar.getPath() << " to " << staged.getPath()
        << "; the installed jar is kept" << std::endl;
  } else {
    StagedReplacement replacement(staged, log);
    replacement.add(staged.getPath(), installed.getPath());
    done = replacement.commit();
  }
  // After a successful move nothing is left here; this is for a partly decoded jar or one that
  // could not be moved.
  jar.remove();
  StagedReplacement::finishInterrupted(staged, log);

  if (done) {
    // Read from the file now in place, so that later comparisons with the configured hash see the
    // new jar and not the replaced one.
    settings.jarHash = File(installed).getSHA1();
  } else {
    // As a failed download of it would: the message ends the run, and no
    // start follows without the jar.
    const bool none = !installed.isFile();
    runner.addTaskNext(factory.createFailMessageTask(
                           none ? settings.downloadGameLauncherMessage
                                : settings.updateGameLauncherMessage,
                           none),
                       shared_from_this());
    return true;
  }

  // Closing the window does not stop the jar from being installed; it only sends the run to the
  // fallback instead of the next task.
  if (!*cancelled && next)
    runner.addTaskNext(next, shared_from_this());
  else if (fallback)
    runner.addTaskNext(fallback, shared_from_this());
  return true;
}
