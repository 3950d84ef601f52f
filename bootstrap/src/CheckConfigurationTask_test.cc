/*
 * Checks which entries a configuration check puts in the runner's queue for a given document,
 * platform and installed state. The cases set up launcher.json on the fixture's server, and most
 * compare the result of plan(), which runs the check alone and leaves the entries it queued unrun.
 * Where the outcome matters more than the plan, the queue itself is run and the messages shown on
 * the platform are compared.
 */
#include "CheckConfigurationTask.h"

#include <gtest/gtest.h>

#include <typeinfo>

#include "DownloadFileTask.h"
#include "FailMessageTask.h"
#include "StartLibraryTask.h"
#include "TaskFixture.h"

namespace {

using testing_support::writeFile;

// Holds what the cases share: a configuration address on the fixture's server and the helper that
// turns the queue into comparable names.
class CheckConfigurationTaskTest : public testing_support::TaskFixture {
 protected:
  // The address is set before a test body runs, but the document is not: each test adds its own
  // document or an error status before the check asks for it.
  CheckConfigurationTaskTest() {
    settings_->configUrl = server_.Url("/launcher.json");
  }

  // Runs a check alone and answers the classes of the queue's entries and
  // whether each one's `other` is the check.
  std::vector<std::string> plan() {
    // The queue must be empty here, because the check is then picked up as its front entry. A test
    // that plans more than once needs a new runner for each plan.
    runner_->addTask(factory_.createCheckConfigurationTask(), nullptr);
    auto check = runner_->getTasks().front().first;
    // The check is called directly instead of through runTasks(), so it stays in the queue as the
    // first name and none of the tasks it adds is started.
    check->run(*runner_, &platform_, window_, *settings_, nullptr);
    std::vector<std::string> names;
    for (const auto& [task, other] : runner_->getTasks()) {
      // Going through a reference to the polymorphic base makes typeid report the class of the
      // object, not Task. With this style of mangling the name reads "22CheckConfigurationTask",
      // and dropping the leading digits leaves the class name.
      Task& t = *task;
      std::string name = typeid(t).name();
      // Strip the length prefix of the mangled name.
      while (!name.empty() && isdigit(static_cast<unsigned char>(name[0])))
        name.erase(0, 1);
      // The mark shows that the check was handed over as `other`, which is where a task such as
      // FailMessageTask looks for a message when it has none itself.
      names.push_back(name + (other == check ? "<check" : ""));
    }
    return names;
  }
};

TEST_F(CheckConfigurationTaskTest, NothingDueQueuesOnlyTheStart) {
  // The served hash equals the running launcher's own, so no native update is due, and with no
  // runtime listed there is nothing to download.
  server_.AddFile("/launcher.json",
                  R"({"osx": {"apphash": ")" + settings_->appHash + R"("}})");
  EXPECT_EQ(plan(), (std::vector<std::string>{"CheckConfigurationTask",
                                              "InstallLauncherLibraryTask",
                                              "StartLibraryTask<check"}));
  EXPECT_TRUE(contains("Downloaded config\n"));
  EXPECT_TRUE(contains("Check to see if we can run the launcher\n"));
}

// The hash differs, so a download is queued, yet the install and the start still follow it in the
// plan.
TEST_F(CheckConfigurationTaskTest, ANativeUpdateOnThisPlatformGoesOn) {
  server_.AddFile("/launcher.json",
                  R"({"osx": {"apphash": "other", "applink": "http://x/a"}})");
  EXPECT_EQ(plan(),
            (std::vector<std::string>{
                "CheckConfigurationTask", "DownloadFileTask<check",
                "InstallLauncherLibraryTask", "StartLibraryTask<check"}));
}

// Off macOS a native update stands alone. The document also names runtime v2, so a plan that went
// on would show more entries than the one download.
TEST_F(CheckConfigurationTaskTest, ANativeUpdateElsewhereEndsThePlan) {
  platform_.osx = false;
  server_.AddFile("/launcher.json",
                  R"({"osx": {"apphash": "other",
                      "64": {"jre": {"version": "v2"}}}})");
  EXPECT_EQ(plan(), (std::vector<std::string>{"CheckConfigurationTask",
                                              "DownloadFileTask<check"}));
}

TEST_F(CheckConfigurationTaskTest, ARuntimeVersionMustBeOnePlainName) {
  platform_.osx = false;
  // Nor a name with "_tmp", which is what the install stages under and what
  // every start removes.
  for (const char* version : {"../evil", "a/b", "..", ".", "a\\b", "/abs",
                              "jre_tmp", "jre_tmp.old", "x_tmpy"}) {
    SCOPED_TRACE(version);
    // The platform and settings are shared by all rounds, so what the previous version left in
    // them is reset before the next plan.
    platform_.messages.clear();
    runner_ =
        std::make_unique<TaskRunner>(platformPointer_, window_, *settings_);
    settings_->javaVersion = "";
    std::string escaped = version;
    if (escaped == "a\\b")
      escaped = "a\\\\b";
    server_.AddFile("/launcher.json",
                    R"({"osx": {"apphash": ")" + settings_->appHash +
                        R"(", "64": {"jre": {"version": ")" + escaped +
                        R"(", "url": "http://127.0.0.1:1/j", "sha1": "s"}}}})");
    // The message task takes the place of the runtime download. The install and start entries are
    // still planned behind it.
    EXPECT_EQ(plan(),
              (std::vector<std::string>{
                  "CheckConfigurationTask", "FailMessageTask<check",
                  "InstallLauncherLibraryTask", "StartLibraryTask<check"}));
    // The log must hold the name as parsed, so the comparison uses `version` and not the escaped
    // spelling.
    EXPECT_TRUE(
        contains(std::string("Refused runtime version: ") + version + "\n"));
    // A refused name must not be stored, or later steps would build a runtime path from it.
    EXPECT_EQ(settings_->javaVersion, "");
    // Running the plan shows the runtime message and ends there.
    runner_->runTasks(nullptr);
    // The check is still at the front, so this run executes it a second time before reaching the
    // message task. That task returns false, which is why exactly one message appears and nothing
    // is installed or started.
    EXPECT_EQ(platform_.messages,
              std::vector<std::string>{settings_->downloadRuntimeMessage});
  }
}

// Moving from v1 to v2 queues the download in the same place where a refused name gets its
// message.
TEST_F(CheckConfigurationTaskTest, APlainRuntimeVersionIsDownloaded) {
  platform_.osx = false;
  settings_->javaVersion = "v1";
  server_.AddFile("/launcher.json",
                  R"({"osx": {"apphash": ")" + settings_->appHash +
                      R"(", "64": {"jre": {"version": "v2"}}}})");
  EXPECT_EQ(plan(),
            (std::vector<std::string>{
                "CheckConfigurationTask", "DownloadFileTask<check",
                "InstallLauncherLibraryTask", "StartLibraryTask<check"}));
  // The new version is in the settings as soon as the plan is made, although the download has not
  // run yet.
  EXPECT_EQ(settings_->javaVersion, "v2");
}

// The whole queue runs here. Comparing the full list of messages also proves that the user sees
// one message and no second one.
TEST_F(CheckConfigurationTaskTest, NoDocumentAndNothingInstalledShowsAMessage) {
  server_.SetStatus("/launcher.json", 404, "no");
  runner_->addTask(factory_.createCheckConfigurationTask(), nullptr);
  runner_->runTasks(nullptr);
  EXPECT_EQ(platform_.messages,
            std::vector<std::string>{settings_->downloadGameMessage});
  EXPECT_TRUE(contains("Failed to download manifest\n"));
}

// Without a document there is no address to fetch a jar from: what is
// installed starts as it is.
TEST_F(CheckConfigurationTaskTest, NoDocumentInJarModeStartsTheInstalledJar) {
  // Jar mode needs an installed state to start from: a runtime version, the jar file in the
  // launcher folder and its recorded hash.
  platform_.jar = true;
  settings_->javaVersion = "v1";
  writeFile(File(settings_->launcherDir, settings_->jarName).getPath(), "jar");
  settings_->jarHash = "installed";
  server_.SetStatus("/launcher.json", 404, "no");
  // Neither a download nor an install is planned, only the start, which receives the check as its
  // `other`.
  EXPECT_EQ(plan(), (std::vector<std::string>{"CheckConfigurationTask",
                                              "StartJarTask<check"}));
  EXPECT_TRUE(
      contains("No address for the launcher jar; nothing is "
               "downloaded\n"));
}

}  // namespace
