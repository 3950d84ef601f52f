/*
 * Builds the Java command line for the launcher jar and runs it as one queue entry. run() looks
 * for the jar first and only then launches Java with the result of javaArguments(); either failure
 * appends a message task to the queue.
 */
#include "StartJarTask.h"

#include "File.h"
#include "LogFile.h"
#include "Platform.h"
#include "PlatformCommon.h"
#include "ProxyInformation.h"
#include "Settings.h"
#include "TaskFactory.h"
#include "TaskRunner.h"

std::list<std::string> StartJarTask::javaArguments(Platform* platform,
                                                   Settings& settings) {
  std::list<std::string> arguments = {
      "-cp", File(settings.launcherDir, settings.jarName).getPath(),
      settings.mainClass};
  if (platform->getOSFriendlyName().find("Windows 10") != std::string::npos)
    arguments.push_back("--winTen");
  const ProxyInformation& proxy = ProxyInformation::instance;
  // A host without a port, or a port without a host, adds nothing.
  if (!proxy.proxyPort.empty() && !proxy.proxyHost.empty()) {
    arguments.insert(arguments.end(), {"--proxyHost", proxy.proxyHost,
                                       "--proxyPort", proxy.proxyPort});
  }
  // These follow the main class, so Java hands them to the program instead of reading them as its
  // own options.
  for (const std::string& argument : settings.getJavaArguments())
    arguments.push_back(argument);
  return arguments;
}

bool StartJarTask::run(TaskRunner& runner,
                       Platform* platform,
                       Window&,
                       Settings& settings,
                       std::shared_ptr<Task>) {
  // Java would start and stop at once, with no word to the user.
  const File jar(settings.launcherDir, settings.jarName);
  if (!jar.isFile()) {
    log << "No launcher jar to start at " << jar.getPath() << std::endl;
    // Passing this task as the other one lets an empty message text fall back to this task's
    // message.
    runner.addTask(factory.createFailMessageTask(
                       settings.downloadGameLauncherMessage, true),
                   shared_from_this());
    return true;
  }
  File java = runtimeJava(*platform, settings);
  if (!java.launchApplication(javaArguments(platform, settings),
                              settings.startDir.getPath(), true, log)) {
    runner.addTask(
        factory.createFailMessageTask(settings.startRuntimeMessage, false),
        shared_from_this());
  }
  // False would end the run before the appended failure message was reached.
  return true;
}
