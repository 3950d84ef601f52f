/*
 * Checks the command line that StartJarTask builds, what it shows when the jar or the runtime is
 * missing, and how a message task picks its text. The command line tests call javaArguments()
 * directly; the failure tests queue the task, run the queue and compare the messages that the test
 * platform collected.
 */
#include "StartJarTask.h"

#include <gtest/gtest.h>

#include "FailMessageTask.h"
#include "ProxyInformation.h"
#include "TaskFixture.h"

namespace {

class StartJarTaskTest : public testing_support::TaskFixture {};

TEST_F(StartJarTaskTest, TheCommandLine) {
  std::vector<std::string> args = {"/p", "ignored", "--a", "b"};
  Settings settings(&platform_, args);
  settings.mainClass = "net.Main";
  std::list<std::string> line =
      StartJarTask::javaArguments(&platform_, settings);
  // The first two arguments do not come through; "--a" and "b" follow the main class, and the
  // settings add the version pair at the end.
  std::list<std::string> expected = {
      "-cp",
      File(settings.launcherDir, settings.jarName).getPath(),
      "net.Main",
      "--a",
      "b",
      "--nativeLauncherVersion",
      settings.version};
  EXPECT_EQ(line, expected);
}

TEST_F(StartJarTaskTest, ProxyArgumentsComeOnlyAsAGroupOfFour) {
  // The proxy data is one global instance, so it is put back at the end to keep other tests
  // unaffected.
  ProxyInformation saved = ProxyInformation::instance;
  struct Case {
    const char* host;
    const char* port;
    bool added;
  } cases[] = {{"h", "8080", true}, {"h", "", false}, {"", "8080", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host) + ":" + c.port);
    ProxyInformation::instance.proxyHost = c.host;
    ProxyInformation::instance.proxyPort = c.port;
    std::list<std::string> line =
        StartJarTask::javaArguments(&platform_, *settings_);
    auto it = std::find(line.begin(), line.end(), "--proxyHost");
    EXPECT_EQ(it != line.end(), c.added);
    if (c.added) {
      std::vector<std::string> group(it, std::next(it, 4));
      EXPECT_EQ(group, (std::vector<std::string>{"--proxyHost", "h",
                                                 "--proxyPort", "8080"}));
    }
    // The test platform's system name does not contain "Windows 10".
    EXPECT_EQ(std::count(line.begin(), line.end(), "--winTen"), 0);
  }
  ProxyInformation::instance = saved;
}

TEST_F(StartJarTaskTest, AFailedStartShowsTheRuntimeMessage) {
  // The jar must exist, or run() would stop at its own check and show the download message
  // instead. Its content does not matter because no Java gets to read it.
  testing_support::writeFile(
      File(settings_->launcherDir, settings_->jarName).getPath(), "jar");
  settings_->javaVersion = "missing";
  runner_->addTask(factory_.createStartJarTask(), nullptr);
  runner_->runTasks(nullptr);
  EXPECT_EQ(platform_.messages,
            std::vector<std::string>{settings_->startRuntimeMessage});
}

TEST_F(StartJarTaskTest, NoJarIsNeverStarted) {
  testing_support::writeFile(temp_ / "runtime/jre-x64/v/bin/java",
                             "#!/bin/sh\ntouch started\n");
  File(temp_ / "runtime/jre-x64/v/bin/java").setExecutableFlag();
  settings_->javaVersion = "v";
  runner_->addTask(factory_.createStartJarTask(), nullptr);
  runner_->runTasks(nullptr);
  EXPECT_EQ(platform_.messages,
            std::vector<std::string>{settings_->downloadGameLauncherMessage});
  EXPECT_FALSE(File(settings_->startDir, "started").exist());
  EXPECT_TRUE(contains("No launcher jar to start at "));
}

// The task's own text wins, then the message of the other task, then "Unknown error", which also
// serves when the other task has no message or is null.
TEST_F(StartJarTaskTest, MessageTextsAreChosenInOrder) {
  auto own = factory_.createFailMessageTask("own", true);
  auto empty = factory_.createFailMessageTask("", false);
  auto failed = factory_.createWarnLogTask("");
  failed->message = "from other";
  EXPECT_EQ(FailMessageTask::chooseText(*own, failed), "own");
  EXPECT_EQ(FailMessageTask::chooseText(*empty, failed), "from other");
  EXPECT_EQ(FailMessageTask::chooseText(*empty, empty), "Unknown error");
  EXPECT_EQ(FailMessageTask::chooseText(*empty, nullptr), "Unknown error");
  // False, so a shown failure message ends the queue's run.
  EXPECT_FALSE(empty->run(*runner_, &platform_, window_, *settings_, nullptr));
  EXPECT_EQ(platform_.messages, std::vector<std::string>{"Unknown error"});
}

}  // namespace
