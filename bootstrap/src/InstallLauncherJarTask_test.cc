#include "InstallLauncherJarTask.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "ArchiveFixtures.h"
#include "TaskFixture.h"

namespace {

using testing_support::makeLzma;
using testing_support::readFile;
using testing_support::writeFile;

class InstallLauncherJarTaskTest : public testing_support::TaskFixture {
 protected:
  std::string installed() {
    return File(settings_->launcherDir, settings_->jarName).getPath();
  }
  void install() {
    // The prefix ends in "launcher", so the task reads tmp/launchertmp.jar.lzma.
    runner_->addTask(factory_.createInstallLauncherJarTask(
                         temp_ / "tmp/launcher", nullptr, nullptr),
                     nullptr);
    runner_->runTasks(nullptr);
  }
};

TEST_F(InstallLauncherJarTaskTest, ReplacesTheJar) {
  writeFile(installed(), "old jar");
  writeFile(temp_ / "tmp/launchertmp.jar.lzma", makeLzma("new jar"));
  install();
  EXPECT_EQ(readFile(installed()), "new jar");
  EXPECT_FALSE(boost::filesystem::exists(temp_ / "tmp/launchertmp.jar.lzma"));
  EXPECT_FALSE(boost::filesystem::exists(temp_ / "tmp/launchertmp.jar"));
  EXPECT_FALSE(boost::filesystem::exists(installed() + "_tmp"));
  EXPECT_EQ(settings_->jarHash, File(installed()).getSHA1());
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_TRUE(contains("Installing launcher jar\nUnpacking launcher jar\n"));
  // The window showed the unpacking, and its close callback is gone.
  EXPECT_EQ(
      (std::vector<std::string>{"indeterminate", "title Unpacking launcher jar",
                                "text ", "progress 100"}),
      window_.calls());
  EXPECT_FALSE(window_.onClose);
}

// Which task follows the install. A window closed while the jar is decoded
// does not stop the install: the jar is put in place all the same, and only
// the planned next task gives way to the fallback.
TEST_F(InstallLauncherJarTaskTest, NextOrFallbackAfterTheInstall) {
  const struct {
    const char* name;
    bool close;
    bool withNext;
    bool withFallback;
    bool nextRuns;
    bool fallbackRuns;
  } kCases[] = {
      {"next", false, true, true, true, false},
      {"no next", false, false, true, false, true},
      {"window closed", true, true, true, false, true},
      {"window closed, no fallback", true, true, false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string name = c.name;
    writeFile(installed(), "old jar");
    writeFile(temp_ / "tmp/launchertmp.jar.lzma", makeLzma("new jar"));
    platform_.closeWhileDecoding = c.close ? &window_ : nullptr;
    TaskRunner runner(platformPointer_, window_, *settings_);
    runner.addTask(
        factory_.createInstallLauncherJarTask(
            temp_ / "tmp/launcher",
            c.withNext ? factory_.createWarnLogTask("next ran: " + name)
                       : nullptr,
            c.withFallback ? factory_.createWarnLogTask("fallback ran: " + name)
                           : nullptr),
        nullptr);
    runner.addTask(factory_.createWarnLogTask("went on: " + name), nullptr);
    runner.runTasks(nullptr);
    EXPECT_EQ(readFile(installed()), "new jar");
    EXPECT_EQ(settings_->jarHash, File(installed()).getSHA1());
    EXPECT_EQ(contains("next ran: " + name + "\n"), c.nextRuns);
    EXPECT_EQ(contains("fallback ran: " + name + "\n"), c.fallbackRuns);
    EXPECT_TRUE(contains("went on: " + name + "\n"));
    EXPECT_TRUE(platform_.messages.empty());
  }
}

TEST_F(InstallLauncherJarTaskTest, AFailedUnpackKeepsTheInstalledJar) {
  writeFile(installed(), "old jar");
  // Random-looking bytes hardly compress, so the first 5000 packed bytes are far from the whole
  // stream and decoding has to fail.
  std::string packed = makeLzma(testing_support::pseudoRandomBytes(100000));
  writeFile(temp_ / "tmp/launchertmp.jar.lzma", packed.substr(0, 5000));
  install();
  EXPECT_EQ(readFile(installed()), "old jar");
  EXPECT_FALSE(boost::filesystem::exists(temp_ / "tmp/launchertmp.jar"));
  EXPECT_FALSE(boost::filesystem::exists(installed() + "_tmp"));
  EXPECT_TRUE(contains("the installed jar is kept"));
  // Reported as a failed download of the jar would be; the run ends there.
  EXPECT_EQ(platform_.messages,
            std::vector<std::string>{settings_->updateGameLauncherMessage});

  // With no jar installed before, nothing is installed and the message is the
  // first install's.
  boost::filesystem::remove(installed());
  platform_.messages.clear();
  // Written again because the first run deleted its download, although it could not be unpacked.
  writeFile(temp_ / "tmp/launchertmp.jar.lzma", packed.substr(0, 5000));
  install();
  EXPECT_FALSE(boost::filesystem::exists(installed()));
  EXPECT_EQ(platform_.messages,
            std::vector<std::string>{settings_->downloadGameLauncherMessage});
}

}  // namespace
