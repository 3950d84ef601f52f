// The bootstrap's portable entry end to end: downloads from the loopback
// server, real archives, the installs, and a real Java start of the launcher
// jar, which records how it was started.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

class PortableRoadTest : public testing_support::RoadTest {
 protected:
  // Keeps the installed runtimes and jar, and puts them back (before each
  // crash of a crash test).
  void saveInstallation() {
    for (const char* part : {"runtime", "game"})
      copyTree(contents() + "/" + part, saved() + "/" + part);
  }
  void restoreInstallation() {
    for (const char* part : {"runtime", "game"}) {
      fs::remove_all(contents() + "/" + part);
      copyTree(saved() + "/" + part, contents() + "/" + part);
    }
  }
  // Runs the tasks that `make` builds with the real factory, in order, on
  // settings as a start makes them; `javaVersion`, when given, is the
  // runtime that the configuration check asked for.
  void runTasks(const std::function<
                    std::vector<std::shared_ptr<Task>>(TaskFactory&)>& make,
                const std::string& javaVersion = "") {
    std::unique_ptr<Settings> s = settings();
    if (!javaVersion.empty())
      s->javaVersion = javaVersion;
    Platform* platform = &platform_;
    TaskRunner runner(platform, window_, *s);
    DefualtTaskFactory factory(log_);
    for (const std::shared_ptr<Task>& task : make(factory))
      runner.addTask(task, nullptr);
    runner.runTasks(nullptr);
  }

 private:
  // Copies a tree with its permission bits.
  static void copyTree(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy(from, to, fs::copy_options::recursive);
  }
  std::string saved() const { return temp_ / "saved"; }
};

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

// The user closes the window while the runtime is set up. On a first install
// the run ends there, quietly: nothing is installed, started or shown. Over
// an installation the update of the runtime is dropped and the run goes on
// with the installed one.
TEST_F(PortableRoadTest, ClosingTheWindowDuringTheRuntimeInstall) {
  serve(Document());
  platform_.closeWhileUnpacking = &window_;
  start();
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_FALSE(fs::exists(record()));
  EXPECT_FALSE(fs::exists(runtimeFolder("jre-a")));
  EXPECT_FALSE(fs::exists(jar()));
  EXPECT_TRUE(logHas("the runtime install was interrupted"));

  platform_.closeWhileUnpacking = nullptr;
  start();
  ASSERT_EQ("version 1", startedVersion());
  Document update;
  update.runtimeVersion = "jre-b";
  update.jar = 2;
  serve(update);
  platform_.closeWhileUnpacking = &window_;
  start();
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_EQ("version 2", startedVersion());
  EXPECT_TRUE(isExecutable(runtimeFolder("jre-a") + "/bin/java"));
  EXPECT_FALSE(fs::exists(runtimeFolder("jre-b")));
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

// A crash while the jar is copied in from another file system, or while a
// journal is written, leaves a hidden name beside the jar's staging; the next
// start removes it and runs the installed jar.
TEST_F(PortableRoadTest, TheNextStartRemovesWhatACrashLeftOfACopy) {
  serve(Document());
  start();
  ASSERT_EQ("version 1", startedVersion());
  const std::string copy = contents() + "/game/.launcher.jar_tmp.moving-4242-0";
  const std::string journal =
      contents() + "/game/.launcher.jar_tmp.journal.writing-4242-1";
  writeFile(copy, readFile(fixture("launcher-2.jar")).substr(0, 100));
  writeFile(journal, "part of a journal");
  serveNoDocument();
  start();
  EXPECT_EQ("version 1", startedVersion());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(SHA1::from_file(fixture("launcher-1.jar")), SHA1::from_file(jar()));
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
  saveInstallation();
  installHooks();
  for (const Install& install : installs) {
    SCOPED_TRACE(install.name);
    // One install without a crash counts the steps; each crash then comes
    // after going back to the first installation.
    auto installOnce = [&] {
      install.download();
      runTasks([&](TaskFactory& factory) {
        return std::vector<std::shared_ptr<Task>>{install.task(factory)};
      });
    };
    const int steps = testing_support::countCommitSteps(installOnce);
    ASSERT_TRUE(install.isNew());
    ASSERT_GE(steps, 3);

    for (int crash = 0; crash < steps; ++crash) {
      SCOPED_TRACE("crash before step " + std::to_string(crash));
      restoreInstallation();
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

// The folders directly in `folder`: identity (File::getIdentity) to name.
std::map<std::string, std::string> foldersIn(const std::string& folder) {
  std::map<std::string, std::string> out;
  if (!fs::is_directory(folder))
    return out;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (fs::is_directory(entry.symlink_status()))
      out[File(entry.path().string()).getIdentity()] =
          entry.path().filename().string();
  }
  return out;
}

// The files below `folder`, relative to it, in order.
std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> out;
  for (fs::recursive_directory_iterator it(folder), end; it != end; ++it) {
    if (!fs::is_directory(it->symlink_status()))
      out.push_back(fs::relative(it->path(), folder).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// What the runtime folder held before each step of an update (folders only).
std::string& runtimesFolder() {
  static std::string folder;
  return folder;
}
std::vector<std::map<std::string, std::string>>& runtimesBeforeStep() {
  static std::vector<std::map<std::string, std::string>> snapshots;
  return snapshots;
}

// An update of the runtime (jre-a to jre-b) and of the jar (1 to 2), ended by
// a crash before each step of installing them and of removing jre-a, and, for
// a step that deletes a runtime folder, in the middle of that deletion. The
// next start, offline, finds only whole runtimes under their own names and a
// whole jar, old or new (after a crash between the two installs, the new
// runtime with the old jar), and starts them; the next start with the
// document completes the update.
TEST_F(PortableRoadTest, ACrashAtAnyStepOfAnUpdateLeavesAWorkingInstallation) {
  serve(Document());
  start();
  ASSERT_EQ("version 1", startedVersion());
  const std::vector<std::string> wholeA = filesBelow(runtimeFolder("jre-a"));
  std::vector<std::string> wholeB = wholeA;
  wholeB.insert(std::lower_bound(wholeB.begin(), wholeB.end(), "marker-2"),
                "marker-2");
  saveInstallation();
  // What the configuration check queues after both downloads.
  auto updateOnce = [this] {
    fs::copy_file(fixture("runtime-2.lzma"), appData() + "/tmp/_tmpJava.lzma",
                  fs::copy_option::overwrite_if_exists);
    fs::copy_file(fixture("launcher-2.jar.lzma"),
                  appData() + "/tmp/launchertmp.jar.lzma",
                  fs::copy_option::overwrite_if_exists);
    runTasks(
        [this](TaskFactory& factory) {
          return std::vector<std::shared_ptr<Task>>{
              factory.createInstallJavaTask(appData() + "/tmp/_tmpJava",
                                            File(runtimeFolder("jre-b")),
                                            nullptr, nullptr),
              factory.createInstallLauncherJarTask(appData() + "/tmp/launcher",
                                                   nullptr, nullptr)};
        },
        "jre-b");
  };
  serveNoDocument();

  // One update without a crash records the runtime folders before each step;
  // a folder that is gone, under any name, by the next step is deleted in
  // that step.
  installHooks();
  runtimesFolder() = contents() + "/runtime/jre-x64";
  runtimesBeforeStep().clear();
  hooks_.beforeStep = [](int) {
    runtimesBeforeStep().push_back(foldersIn(runtimesFolder()));
  };
  updateOnce();
  hooks_.beforeStep = nullptr;
  const size_t steps = runtimesBeforeStep().size();
  runtimesBeforeStep().push_back(foldersIn(runtimesFolder()));
  ASSERT_TRUE(fs::exists(runtimeFolder("jre-b") + "/marker-2"));
  ASSERT_FALSE(fs::exists(runtimeFolder("jre-a")));
  ASSERT_GE(steps, 6u);

  static std::vector<std::string> deletedInStep;
  for (size_t crash = 0; crash < steps; ++crash) {
    SCOPED_TRACE("crash before step " + std::to_string(crash));
    deletedInStep.clear();
    for (const auto& [identity, name] : runtimesBeforeStep()[crash]) {
      if (runtimesBeforeStep()[crash + 1].count(identity) == 0)
        deletedInStep.push_back(name);
    }
    restoreInstallation();
    ASSERT_TRUE(testing_support::crashBeforeStep(
        static_cast<int>(crash), updateOnce, [] {
          // The deletion had begun: the Java library went first.
          for (const std::string& name : deletedInStep)
            fs::remove(runtimesFolder() + "/" + name + "/lib/server/libjvm.so");
        }));

    platform_.messages.clear();
    start();
    EXPECT_TRUE(platform_.messages.empty());
    const std::string started = startedVersion();
    EXPECT_TRUE(started == "version 1" || started == "version 2") << started;
    for (const auto& [identity, name] : foldersIn(runtimesFolder())) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(name == "jre-a" || name == "jre-b");
      EXPECT_EQ(name == "jre-b" ? wholeB : wholeA,
                filesBelow(runtimeFolder(name)));
    }
  }

  // With the document, the update completes.
  Document update;
  update.runtimeVersion = "jre-b";
  update.runtimeFile = "runtime-2.lzma";
  update.jar = 2;
  serve(update);
  start();
  EXPECT_TRUE(platform_.messages.empty());
  EXPECT_EQ("version 2", startedVersion());
  std::vector<std::string> names;
  for (const auto& [identity, name] : foldersIn(runtimesFolder()))
    names.push_back(name);
  EXPECT_EQ(std::vector<std::string>{"jre-b"}, names);
  EXPECT_EQ(wholeB, filesBelow(runtimeFolder("jre-b")));
}

}  // namespace
