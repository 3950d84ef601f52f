/*
 * Prepares one run in a fixed order: settings, start folder check, removal of leftovers, then
 * either cleaning or the task queue, which begins with a single configuration check.
 */
#include "CommonMain.h"

#include <algorithm>
#include <clocale>

#include "DefualtTaskFactory.h"
#include "File.h"
#include "LogFile.h"
#include "Platform.h"
#include "RuntimeInfo.h"
#include "Settings.h"
#include "Task.h"
#include "TaskRunner.h"

void commonMain(Platform* platform,
                Window* window,
                LogFile& log,
                std::vector<std::string>& args) {
  std::setlocale(LC_ALL, "");
  Settings settings(platform, args);
  printRuntimeInfo(platform, log, settings);
  // Comes before anything is deleted, because clean() uses relative names and removes whatever
  // they match in the working directory.
  if (!settings.checkValidStartDirectory(platform))
    return;
  platform->clearTmpFiles(settings);
  if (std::find(args.begin(), args.end(), "--clean") != args.end()) {
    clean(platform);
    return;
  }
  DefualtTaskFactory factory(log);
  TaskRunner runner(platform, *window, settings);
  runner.addTask(factory.createCheckConfigurationTask(), nullptr);
  runner.runTasks(nullptr);
}

void clean(Platform*) {
  for (const char* installed : {"game", "runtime", "tools", "nativelog.txt",
                                "launcherLog.txt", "launcher.dll"}) {
    File(installed).remove();
  }
}
