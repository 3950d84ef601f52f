/*
 * Turns the process arguments into settings, logs them, and then either removes the installation
 * or runs the task queue. The order matters: the start directory is checked before anything is
 * deleted, and leftovers are cleared before a task can look at the installed files.
 */
#include "CommonMain.h"

#include <algorithm>
#include <clocale>

#include "DefualtTaskFactory.h"
#include "File.h"
#include "LogFile.h"
#include "Platform.h"
#include "Settings.h"
#include "Task.h"
#include "TaskRunner.h"

void printRuntimeInfo(Platform* platform, LogFile& log, Settings& settings) {
  log << "Native Launcher Version: " << settings.version << std::endl;
  log << "Operating System: " << platform->getOSFriendlyName() << std::endl;
  log << "Application Hash: " << settings.appHash << std::endl;
  log << "Application Data directory: " << platform->getAppDataFolder()
      << std::endl;
  log << "Executable Path: " << settings.executable.getPath() << std::endl;
  log << "App Directory dir: " << settings.appDir << std::endl;
  log << "Start dir: " << settings.startDir.getPath() << std::endl;
  log << "Launcher dir: " << settings.launcherDir.getPath() << std::endl;
  log << "TmpDir dir: " << settings.tmpDir.getPath() << std::endl;
  log << "Java Version: " << settings.javaVersion << std::endl;
  log << "x64: " << settings.is64 << std::endl;
  platform->printProxyInformation();
}

void commonMain(Platform* platform,
                Window* window,
                LogFile& log,
                std::vector<std::string>& args) {
  std::setlocale(LC_ALL, "");
  Settings settings(platform, args);
  // Logged before the directory check, so that a run refused there still leaves its paths in the
  // log.
  printRuntimeInfo(platform, log, settings);
  if (!settings.checkValidStartDirectory(platform))
    return;
  platform->clearTmpFiles(settings);
  // Compares whole arguments, so "--cleanup" does not match.
  if (std::find(args.begin(), args.end(), "--clean") != args.end()) {
    clean(platform);
    return;
  }
  // Declared before the runner and so destroyed after it, since the queued tasks are handed a
  // reference to this factory.
  DefualtTaskFactory factory(log);
  TaskRunner runner(platform, *window, settings);
  // Only the check is queued here; it adds the other tasks while it runs.
  runner.addTask(factory.createCheckConfigurationTask(), nullptr);
  runner.runTasks(nullptr);
}

void clean(Platform*) {
  for (const char* installed : {"game", "runtime", "tools", "nativelog.txt",
                                "launcherLog.txt", "launcher.dll"}) {
    File(installed).remove();
  }
}
