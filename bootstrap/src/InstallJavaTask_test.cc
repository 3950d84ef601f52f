#include "InstallJavaTask.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "ArchiveFixtures.h"
#include "TaskFixture.h"

namespace {

using testing_support::isExecutable;
using testing_support::makeLzma;
using testing_support::readFile;
using testing_support::writeFile;
using testing_support::writeZip;
namespace fs = boost::filesystem;

class InstallJavaTaskTest : public testing_support::TaskFixture {
 protected:
  // "new" is set before any install because the task expects the settings to name the runtime
  // being installed.
  InstallJavaTaskTest() {
    // An older runtime is installed.
    writeFile(temp_ / "runtime/jre-x64/old/bin/java", "old java");
    settings_->javaVersion = "new";
  }

  // Writes the runtime download ("_tmpJava.lzma") of these zip entries.
  void download(const std::vector<std::pair<std::string, std::string>>& e) {
    ASSERT_TRUE(writeZip(temp_ / "runtime.zip", e));
    writeFile(temp_ / "tmp/_tmpJava.lzma",
              makeLzma(readFile(temp_ / "runtime.zip")));
  }
  // Runs the install, then a task that logs "the run went on".
  void install(const std::string& version,
               std::shared_ptr<Task> next = nullptr) {
    TaskRunner runner(platformPointer_, window_, *settings_);
    runner.addTask(
        std::make_shared<InstallJavaTask>(
            temp_ / "tmp/_tmpJava",
            File(platform_.getJavaDir(true, "."), version), std::move(next),
            factory_.createWarnLogTask("fallback ran"), log_, factory_),
        nullptr);
    runner.addTask(factory_.createWarnLogTask("the run went on"), nullptr);
    runner.runTasks(nullptr);
  }
};

TEST_F(InstallJavaTaskTest, InstallsTheNewRuntimeAndRemovesTheOthers) {
  download({{"bin/", ""},
            {"bin/java", "new java"},
            {"lib/", ""},
            {"lib/jspawnhelper", "helper"}});
  install("new");
  EXPECT_EQ(readFile(temp_ / "runtime/jre-x64/new/bin/java"), "new java");
  EXPECT_TRUE(isExecutable(temp_ / "runtime/jre-x64/new/bin/java"));
  EXPECT_TRUE(isExecutable(temp_ / "runtime/jre-x64/new/lib/jspawnhelper"));
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/old"));
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new_tmp"));
  EXPECT_FALSE(fs::exists(temp_ / "tmp/_tmpJava.lzma"));
  EXPECT_FALSE(fs::exists(temp_ / "tmp/_tmpJava.zip"));
  EXPECT_EQ(settings_->javaVersion, "new");
  EXPECT_TRUE(contains("Installing java\n"));
  EXPECT_TRUE(contains("Java bin dir: ./runtime/jre-x64/new/bin\n"));
  EXPECT_TRUE(contains("\nfallback ran\n"));  // No next: the fallback runs.
  // The window showed the set-up, and its close callback is gone.
  EXPECT_EQ(
      (std::vector<std::string>{"progress 100", "title Setting up runtime",
                                "text ", "indeterminate"}),
      window_.calls());
  EXPECT_FALSE(window_.onClose);
}

// The planned next task follows an install; a window closed while the
// runtime was unpacked drops it for the fallback, and the installed runtime
// stays.
TEST_F(InstallJavaTaskTest, NextOrFallbackAfterTheInstall) {
  for (bool close : {false, true}) {
    SCOPED_TRACE(close ? "window closed" : "window open");
    const std::string name = close ? "closed" : "open";
    platform_.closeWhileUnpacking = close ? &window_ : nullptr;
    download({{"bin/", ""}, {"bin/java", "new java"}});
    install("new", factory_.createWarnLogTask("next ran " + name));
    EXPECT_EQ(contains("next ran " + name), !close);
    EXPECT_EQ(contains("fallback ran"), close);  // The open case runs first.
    EXPECT_EQ(settings_->javaVersion, close ? "old" : "new");
    EXPECT_TRUE(platform_.messages.empty());
    fs::remove_all(temp_ / "runtime/jre-x64/new");
    writeFile(temp_ / "runtime/jre-x64/old/bin/java", "old java");
  }
}

TEST_F(InstallJavaTaskTest, AFailedUnpackKeepsTheInstalledRuntime) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
  } cases[] = {
      {"entry leaves the destination",
       [this] {
         download({{"bin/", ""}, {"../../escaped", "x"}});
       }},
      {"backslash entry leaves the destination",
       [this] {
         download({{"..\\..\\escaped", "x"}});
       }},
      {"corrupt lzma",
       [this] {
         download({{"bin/", ""}, {"bin/java", "new java"}});
         std::string packed = readFile(temp_ / "tmp/_tmpJava.lzma");
         writeFile(temp_ / "tmp/_tmpJava.lzma",
                   packed.substr(0, packed.size() / 2));
       }},
      {"no download", [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings_->javaVersion = "new";
    c.prepare();
    install("new");
    EXPECT_EQ(readFile(temp_ / "runtime/jre-x64/old/bin/java"), "old java");
    EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new"));
    EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new_tmp"));
    EXPECT_FALSE(fs::exists(temp_ / "runtime/escaped"));
    EXPECT_FALSE(fs::exists(temp_ / "escaped"));
    // The start uses the runtime that is still there, and the failure is
    // reported as a failed download of it would be.
    EXPECT_EQ(settings_->javaVersion, "old");
    EXPECT_EQ(platform_.messages,
              std::vector<std::string>{settings_->updateRuntimeMessage});
    EXPECT_FALSE(contains("fallback ran"));
    platform_.messages.clear();
  }
  // With nothing installed before, the message is the first install's.
  fs::remove_all(temp_ / "runtime");
  install("new");
  EXPECT_EQ(settings_->javaVersion, "");
  EXPECT_EQ(platform_.messages,
            std::vector<std::string>{settings_->downloadRuntimeMessage});
}

TEST_F(InstallJavaTaskTest, AFailedReinstallKeepsTheSameVersion) {
  writeFile(temp_ / "runtime/jre-x64/new/bin/java", "installed");
  download({{"bin/java", "no folder entry first"}});
  install("new");
  EXPECT_EQ(readFile(temp_ / "runtime/jre-x64/new/bin/java"), "installed");
}

TEST_F(InstallJavaTaskTest, AReinstallReplacesTheSameVersion) {
  writeFile(temp_ / "runtime/jre-x64/new/bin/java", "installed");
  writeFile(temp_ / "runtime/jre-x64/new/stale", "stale");
  download({{"bin/", ""}, {"bin/java", "fresh"}});
  install("new");
  EXPECT_EQ(readFile(temp_ / "runtime/jre-x64/new/bin/java"), "fresh");
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new/stale"));
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new_old_tmp"));
}

TEST_F(InstallJavaTaskTest, ClosingTheWindowInstallsNothingAndKeepsTheOld) {
  platform_.closeWhileUnpacking = &window_;
  download({{"bin/", ""}, {"bin/java", "new java"}});
  install("new");
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new"));
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new_tmp"));
  EXPECT_EQ(readFile(temp_ / "runtime/jre-x64/old/bin/java"), "old java");
  EXPECT_EQ(settings_->javaVersion, "old");
  EXPECT_TRUE(contains("\nfallback ran\n"));
  EXPECT_TRUE(contains("\nthe run went on\n"));
  EXPECT_TRUE(platform_.messages.empty());
}

// Without a runtime nothing can start: the run ends, and says nothing of a
// failure, for there was none.
TEST_F(InstallJavaTaskTest, ClosingTheWindowDuringAFirstInstallEndsTheRun) {
  fs::remove_all(temp_ / "runtime");
  platform_.closeWhileUnpacking = &window_;
  download({{"bin/", ""}, {"bin/java", "new java"}});
  install("new");
  EXPECT_FALSE(fs::exists(temp_ / "runtime/jre-x64/new"));
  EXPECT_EQ(settings_->javaVersion, "");
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_FALSE(contains("fallback ran"));
  EXPECT_FALSE(contains("the run went on"));
  EXPECT_TRUE(contains("the runtime install was interrupted"));
}

}  // namespace
