/*
 * Hands a native launcher update to the platform layer, then picks how the run continues. Outside
 * Windows the outcome of unpacking decides; on Windows the updater program is started with the
 * executable's path, `path` and the Java arguments. True lets the run go on, false ends it.
 */
#include "UpdateLauncherTask.h"

#include <list>

#include "File.h"
#include "LogFile.h"
#include "Platform.h"
#include "Settings.h"
#include "TaskFactory.h"
#include "TaskRunner.h"

bool UpdateLauncherTask::run(TaskRunner& runner,
                             Platform* platform,
                             Window& window,
                             Settings& settings,
                             std::shared_ptr<Task>) {
  // The constructor's `path` is the archive to unpack, except on Windows, where it merely travels
  // on as the updater's second argument.
  File archive = platform->isWindows() ? settings.updater : File(path);
  const bool installed = platform->unpackUpdater(archive, settings, window);
  if (!platform->isWindows()) {
    if (!installed) {
      // As a failed download of it would: the message ends the run.
      runner.addTaskNext(fallback
                             ? fallback
                             : factory.createFailMessageTask(
                                   settings.updateNativeLauncherMessage, false),
                         shared_from_this());
      // True, so that the run goes on to the task just queued.
      return true;
    }
    return platform->isOSX();
  }

  settings.launcherDir.remove();
  std::list<std::string> arguments = {settings.executable.getPath(), path};
  for (const std::string& argument : settings.getJavaArguments())
    arguments.push_back(argument);
  // `wait` is false: a failed start is noticed here, but not how the updater ends.
  if (!settings.updater.launchApplication(arguments, ".", false, log) &&
      fallback) {
    runner.addTask(fallback, nullptr);
    return true;
  }
  return platform->isOSX();
}
