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
  EXPECT_FALSE(boost::filesystem::exists(installed() + ".old"));
}

TEST_F(InstallLauncherJarTaskTest, AFailedUnpackKeepsTheInstalledJar) {
  writeFile(installed(), "old jar");
  std::string packed = makeLzma(testing_support::pseudoRandomBytes(100000));
  writeFile(temp_ / "tmp/launchertmp.jar.lzma", packed.substr(0, 5000));
  install();
  EXPECT_EQ(readFile(installed()), "old jar");
  EXPECT_FALSE(boost::filesystem::exists(temp_ / "tmp/launchertmp.jar"));
  EXPECT_TRUE(contains("the installed jar is kept"));
}

}  // namespace
