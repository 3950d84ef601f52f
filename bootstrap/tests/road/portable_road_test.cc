// The bootstrap's portable entry end to end: downloads from the loopback
// server, real archives, the installs, and a real Java start of the launcher
// jar, which records how it was started.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "CrashSimulation.h"
#include "InstallJavaTask.h"
#include "InstallLauncherJarTask.h"
#include "RoadFixture.h"
#include "TaskRunner.h"

namespace {

using testing_support::Document;
using testing_support::isExecutable;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = boost::filesystem;

class PortableRoadTest : public testing_support::RoadTest {};

TEST_F(PortableRoadTest, AFreshInstallDownloadsInstallsAndStartsJava) {
  serve(Document());
  // A pause inside the runtime's download, so that its progress shows.
  server_.SetStallInBody("/runtime.lzma", 1 << 20,
                         std::chrono::milliseconds(300));
  start({"--option", "value"});

  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_TRUE(isExecutable(runtimeFolder("jre-a") + "/bin/java"));
  EXPECT_TRUE(isExecutable(runtimeFolder("jre-a") + "/lib/jspawnhelper"));
  EXPECT_EQ(SHA1::from_file(fixture("launcher-1.jar")), SHA1::from_file(jar()));
  // Started in the start folder, with the bootstrap's arguments from its
  // first option on.
  EXPECT_EQ((std::vector<std::string>{
                "version 1", "cwd " + appData(), "arg --nativeExecutable",
                "arg " + executable(), "arg --nativeStartupPath",
                "arg " + contents(), "arg --option", "arg value",
                "arg --nativeLauncherVersion", "arg " + settings()->version}),
            recordLines());

  EXPECT_EQ((std::vector<std::string>{
                "Downloading runtime", "Setting up runtime",
                "Downloading launcher", "Unpacking launcher jar"}),
            titles());
  const std::vector<std::string> calls = window_.calls();
  bool partial = false;
  for (const std::string& call : calls) {
    if (call == "title Setting up runtime")
      break;
    if (call.compare(0, 9, "progress ") == 0 && call != "progress 100")
      partial = true;
  }
  EXPECT_TRUE(partial) << "no progress shown while downloading";
  EXPECT_NE(calls.end(),
            std::find(calls.begin(), calls.end(), "indeterminate"));

  // Nothing of the downloads and stagings is left.
  for (const std::string& left :
       {appData() + "/tmp/_tmpJava.lzma", appData() + "/tmp/_tmpJava.zip",
        appData() + "/tmp/launchertmp.jar.lzma",
        appData() + "/tmp/launchertmp.jar", runtimeFolder("jre-a_tmp"),
        jar() + "_tmp"}) {
    SCOPED_TRACE(left);
    EXPECT_FALSE(fs::exists(left));
  }
}

TEST_F(PortableRoadTest, AnUpdateReplacesTheRuntimeAndTheJar) {
  serve(Document());
  start();
  ASSERT_EQ("version 1", startedVersion());

  Document update;
  update.runtimeVersion = "jre-b";
  update.jar = 2;
  serve(update);
  start();
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_EQ("version 2", startedVersion());
  EXPECT_TRUE(isExecutable(runtimeFolder("jre-b") + "/bin/java"));
  EXPECT_FALSE(fs::exists(runtimeFolder("jre-a")));
  EXPECT_EQ(SHA1::from_file(fixture("launcher-2.jar")), SHA1::from_file(jar()));

  // Up to date: nothing is downloaded again.
  server_.ResetObservations();
  start();
  EXPECT_EQ("version 2", startedVersion());
  EXPECT_EQ(0, server_.RequestCount("/runtime.lzma"));
  EXPECT_EQ(0, server_.RequestCount("/launcher-2.jar.lzma"));
}

TEST_F(PortableRoadTest, OfflineWithEverythingInstalledStartsWhatIsThere) {
  serve(Document());
  start();
  ASSERT_EQ("version 1", startedVersion());
  for (bool serverDown : {false, true}) {
    SCOPED_TRACE(serverDown ? "no server" : "no document");
    if (serverDown)
      server_.Stop();
    else
      serveNoDocument();
    start();
    EXPECT_TRUE(platform_.messages.empty());
    EXPECT_EQ("version 1", startedVersion());
  }
}

TEST_F(PortableRoadTest, ATemporaryFolderOnAnotherFileSystemServesToo) {
  const std::string tmp = "/dev/shm/" + fs::unique_path("road-%%%%%%").string();
  struct stat a, b;
  if (mkdir(tmp.c_str(), 0700) != 0 || stat(tmp.c_str(), &a) != 0 ||
      stat(contents().c_str(), &b) != 0 || a.st_dev == b.st_dev) {
    fs::remove_all(tmp);
    GTEST_SKIP() << "/dev/shm is not a file system of its own here";
  }
  serve(Document());
  start({"--tmpDir", tmp});
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_EQ("version 1", startedVersion());
  EXPECT_EQ(SHA1::from_file(fixture("launcher-1.jar")), SHA1::from_file(jar()));
  EXPECT_TRUE(fs::is_empty(tmp));
  fs::remove_all(tmp);
}

// A download or an archive that is not what it should be installs nothing,
// says so, and starts nothing; an earlier installation stays and works.
TEST_F(PortableRoadTest, DamagedDownloadsInstallNothingAndSaySo) {
  const struct {
    const char* name;
    Document document;
    bool runtime;  // Else the jar fails.
  } kCases[] = {
      {"runtime truncated",
       [] {
         Document d;
         d.runtimeFile = "runtime-truncated.lzma";
         return d;
       }(),
       true},
      {"runtime zip truncated inside a whole lzma",
       [] {
         Document d;
         d.runtimeFile = "runtime-truncated-zip.lzma";
         return d;
       }(),
       true},
      {"runtime of another SHA-1",
       [] {
         Document d;
         d.runtimeSha1 = std::string(40, 'e');
         return d;
       }(),
       true},
      {"jar truncated",
       [] {
         Document d;
         d.jarFile = "launcher-1-truncated.jar.lzma";
         return d;
       }(),
       false},
      {"jar of another SHA-1",
       [] {
         Document d;
         d.jarLzmaSha1 = std::string(40, 'e');
         return d;
       }(),
       false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (bool installedBefore : {false, true}) {
      SCOPED_TRACE(installedBefore ? "over an installation" : "fresh");
      fs::remove_all(contents() + "/runtime");
      fs::remove_all(contents() + "/game");
      if (installedBefore) {
        serve(Document());
        start();
        ASSERT_EQ("version 1", startedVersion());
      }
      Document damaged = c.document;
      if (installedBefore) {
        // An update, so that the runtime or the jar is replaced.
        damaged.runtimeVersion = c.runtime ? "jre-b" : "jre-a";
        damaged.jar = c.runtime ? 1 : 2;
      }
      serve(damaged);
      platform_.messages.clear();
      start();
      const std::string message =
          c.runtime
              ? (installedBefore ? settings()->updateRuntimeMessage
                                 : settings()->downloadRuntimeMessage)
              : (installedBefore ? settings()->updateGameLauncherMessage
                                 : settings()->downloadGameLauncherMessage);
      EXPECT_EQ(std::vector<std::string>{message}, platform_.messages);
      EXPECT_FALSE(fs::exists(record())) << "started after a failed install";
      if (installedBefore) {
        EXPECT_TRUE(isExecutable(runtimeFolder("jre-a") + "/bin/java"));
        EXPECT_EQ(SHA1::from_file(fixture("launcher-1.jar")),
                  SHA1::from_file(jar()));
        // The next start, offline, runs the installation that stayed.
        serveNoDocument();
        platform_.messages.clear();
        start();
        EXPECT_EQ("version 1", startedVersion());
      } else if (c.runtime) {
        EXPECT_FALSE(fs::exists(contents() + "/runtime/jre-x64/jre-a"));
      } else {
        EXPECT_FALSE(fs::exists(jar()));
      }
    }
  }
}

// Copies a tree with its permission bits.
void copyTree(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy(from, to, fs::copy_options::recursive);
}

// Reinstalls of the runtime (same version, other contents) and of the jar,
// each ended by a crash before every step of putting it in place; the next
// start finds a whole runtime and jar, old or new, and starts them.
TEST_F(PortableRoadTest, ACrashAtAnyStepOfAnInstallLeavesAWorkingInstallation) {
  serve(Document());
  start();
  ASSERT_EQ("version 1", startedVersion());

  struct Install {
    const char* name;
    std::function<void()> download;
    std::function<std::shared_ptr<Task>(TaskFactory&)> task;
    std::function<bool()> isNew;
  } installs[] = {
      {"runtime",
       [this] {
         fs::copy_file(fixture("runtime-2.lzma"),
                       appData() + "/tmp/_tmpJava.lzma",
                       fs::copy_option::overwrite_if_exists);
       },
       [this](TaskFactory& factory) {
         return factory.createInstallJavaTask(appData() + "/tmp/_tmpJava",
                                              File(runtimeFolder("jre-a")),
                                              nullptr, nullptr);
       },
       [this] { return fs::exists(runtimeFolder("jre-a") + "/marker-2"); }},
      {"jar",
       [this] {
         fs::copy_file(fixture("launcher-2.jar.lzma"),
                       appData() + "/tmp/launchertmp.jar.lzma",
                       fs::copy_option::overwrite_if_exists);
       },
       [this](TaskFactory& factory) {
         return factory.createInstallLauncherJarTask(
             appData() + "/tmp/launcher", nullptr, nullptr);
       },
       [this] {
         return SHA1::from_file(jar()) ==
                SHA1::from_file(fixture("launcher-2.jar"));
       }},
  };
  serveNoDocument();  // The next start runs what is installed.
  // The first installation, to go back to before each crash.
  const std::string saved = temp_ / "saved";
  for (const char* part : {"runtime", "game"})
    copyTree(contents() + "/" + part, saved + "/" + part);
  auto restore = [&] {
    for (const char* part : {"runtime", "game"}) {
      fs::remove_all(contents() + "/" + part);
      copyTree(saved + "/" + part, contents() + "/" + part);
    }
  };
  installHooks();
  for (const Install& install : installs) {
    SCOPED_TRACE(install.name);
    // One install without a crash counts the steps; each crash then comes
    // after going back to the first installation.
    auto installOnce = [&] {
      install.download();
      std::unique_ptr<Settings> s = settings();
      Platform* platform = &platform_;
      TaskRunner runner(platform, window_, *s);
      DefualtTaskFactory factory(log_);
      runner.addTask(install.task(factory), nullptr);
      runner.runTasks(nullptr);
    };
    const int steps = testing_support::countCommitSteps(installOnce);
    ASSERT_TRUE(install.isNew());
    ASSERT_GE(steps, 3);

    for (int crash = 0; crash < steps; ++crash) {
      SCOPED_TRACE("crash before step " + std::to_string(crash));
      restore();
      ASSERT_TRUE(testing_support::crashBeforeStep(crash, installOnce));

      platform_.messages.clear();
      start();
      EXPECT_TRUE(platform_.messages.empty());
      EXPECT_EQ(crash == steps - 1, install.isNew());
      if (std::string(install.name) == "jar")
        EXPECT_EQ(crash == steps - 1 ? "version 2" : "version 1",
                  startedVersion());
      else
        EXPECT_EQ("version 1", startedVersion());
      EXPECT_FALSE(fs::exists(runtimeFolder("jre-a_tmp")));
      EXPECT_FALSE(fs::exists(jar() + "_tmp"));
    }
  }
}

}  // namespace
