#include "RuntimeInfo.h"

#include "File.h"
#include "LogFile.h"
#include "Platform.h"
#include "Settings.h"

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
