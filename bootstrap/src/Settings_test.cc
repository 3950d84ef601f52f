#include "Settings.h"

#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "LogFile.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "foundation/test/ScopedAlertRecorder.h"

namespace {

using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

// Gives each role its own folder, so that a path resolved against the wrong one shows up: "start"
// is where the program is launched, "Contents" is the application folder and "appdata" the default
// start folder.
class SettingsTest : public testing::Test {
 protected:
  SettingsTest()
      : cwd_(temp_.path()),
        log_(temp_ / "log.txt", false, true),
        platform_(log_, temp_ / "appdata", temp_ / "Contents") {
    File(temp_ / "appdata").mkDirs();
    File(temp_ / "Contents").mkDirs();
    File(temp_ / "start").mkDirs();
    writeFile(temp_ / "exe", "executable bytes");
  }

  // Runs the constructor from the folder "start" with the given options
  // after the program path and "--nativeExecutable".
  std::unique_ptr<Settings> make(std::vector<std::string> options) {
    // Relative option values resolve from here. The constructor then moves to the application
    // folder, so the working directory is read back below while this scope still lasts.
    ScopedCurrentDirectory start(temp_ / "start");
    args_ = {"/program", "--nativeExecutable", temp_ / "exe"};
    args_.insert(args_.end(), options.begin(), options.end());
    // Settings keeps a pointer to args_, so a further call of make() changes the list that earlier
    // objects point to.
    auto settings = std::make_unique<Settings>(&platform_, args_);
    char buffer[PATH_MAX];
    runDir_ = getcwd(buffer, sizeof(buffer)) ? buffer : "";
    return settings;
  }

  // Declared first because the members below take paths from it; log_ in turn has to precede
  // platform_, which receives it.
  ScopedTempDir temp_;
  ScopedCurrentDirectory cwd_;
  LogFile log_;
  TestPlatform platform_;
  std::vector<std::string> args_;
  std::string runDir_;
};

TEST_F(SettingsTest, NoOptions) {
  auto settings = make({});
  const std::string version = build_settings::versionName();
  EXPECT_EQ(version, settings->version);
  EXPECT_EQ(temp_ / "Contents", settings->appDir);
  EXPECT_EQ(temp_ / "Contents", runDir_);
  EXPECT_EQ(temp_ / "exe", settings->executable.getPath());
  EXPECT_EQ(File(temp_ / "exe").getSHA1(), settings->appHash);
  EXPECT_EQ(temp_ / "appdata", settings->startDir.getPath());
  EXPECT_EQ(temp_ / "appdata/tmp", settings->tmpDir.getPath());
  EXPECT_TRUE(File(temp_ / "appdata/tmp").isDirectory());
  // Unlike tmpDir, lockDir gets no folder derived from the start folder and keeps its initial
  // value.
  EXPECT_EQ(".", settings->lockDir.getPath());
  EXPECT_EQ(temp_ / "appdata", settings->launcherDir.getPath());
  // The fixture puts no runtime and no launcher files in place. Missing files give empty hashes
  // and do not stop the constructor.
  EXPECT_EQ("", settings->javaVersion);
  EXPECT_EQ("", settings->libraryHash);
  EXPECT_EQ("", settings->jarHash);
  EXPECT_TRUE(settings->is64);
  EXPECT_EQ("tools/NativeUpdater.exe", settings->updater.getPath());
  EXPECT_EQ("launcher.jar", settings->jarName);
  EXPECT_EQ("", settings->startDirError);
  EXPECT_TRUE(settings->checkValidStartDirectory(&platform_));
  ASSERT_GE(args_.size(), 2u);
  EXPECT_EQ("--nativeLauncherVersion", args_[args_.size() - 2]);
  EXPECT_EQ(version, args_.back());
  EXPECT_EQ(&args_, settings->arguments);
}

TEST_F(SettingsTest, ConfigurationUrlAndMessages) {
  // Set before make(), because the constructor joins the base URL and the path once and keeps the
  // result.
  testing_support::ScopedEnvironment url("TESSALINE_META_URL",
                                         "http://127.0.0.1:1");
  auto settings = make({});
  EXPECT_EQ("http://127.0.0.1:1/tl-staging/launcher.json", settings->configUrl);
  EXPECT_FALSE(settings->mainClass.empty());
  EXPECT_EQ("Unable to download Tessaline. Please try again later.",
            settings->downloadGameMessage);
  EXPECT_EQ(
      "Unable to start Tessaline, if you are running from a dmg, please "
      "drag to Applications and try again",
      settings->runFromDiskImageMessage);
  // This text holds the marker twice, so it also shows that replacement goes on after the first
  // match.
  EXPECT_EQ(
      "Unable to start the Tessaline Runtime Environment. This is most "
      "likely caused by a corruption. Please try to reinstall Tessaline.",
      settings->startRuntimeMessage);
  EXPECT_EQ("Unable to update the Tessaline Game Launcher",
            settings->downloadGameLauncherMessage);
  EXPECT_EQ(settings->downloadGameLauncherMessage,
            settings->updateGameLauncherMessage);
  EXPECT_EQ("Tessaline Launcher", settings->launcherTitleMessage);
}

TEST_F(SettingsTest, Options) {
  // Expected paths starting with "@/" lie in the test's folder.
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string startDir;
    std::string tmpDir;
    std::string lockDir;
  } kCases[] = {
      {"relative workDir is made absolute against the start folder",
       {"--workDir", "work"},
       "@/start/work",
       "@/start/work/tmp",
       "."},
      {"tmpDir and lockDir stay as given",
       {"--tmpDir", "t\\", "--lockDir", "locks/"},
       "@/appdata",
       "t",
       "locks"},
      {"tmpDir of . is no tmpDir",
       {"--tmpDir", "."},
       "@/appdata",
       "@/appdata/tmp",
       "."},
      {"empty tmpDir is no tmpDir",
       {"--tmpDir", ""},
       "@/appdata",
       "@/appdata/tmp",
       "."},
      {"the root as lockDir stays the root, not the empty path",
       {"--lockDir", "/"},
       "@/appdata",
       "@/appdata/tmp",
       "/."},
      {"so does the root written with separators of both kinds",
       {"--lockDir", "\\/"},
       "@/appdata",
       "@/appdata/tmp",
       "/."},
      {"the later lockDir wins",
       {"--lockDir", "one", "--lockDir", "two"},
       "@/appdata",
       "@/appdata/tmp",
       "two"},
      {"a value equal to an option name is examined in its turn",
       {"--lockDir", "--tmpDir", "x"},
       "@/appdata",
       "x",
       "--tmpDir"},
      {"nativeStartupPath names the application folder",
       {"--nativeStartupPath", "@/start"},
       "@/appdata",
       "@/appdata/tmp",
       "."},
  };
  auto resolve = [this](std::string p) {
    return p.compare(0, 2, "@/") == 0 ? temp_ / p.substr(2) : p;
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options;
    for (const std::string& option : c.options)
      options.push_back(resolve(option));
    auto settings = make(options);
    EXPECT_EQ(resolve(c.startDir), settings->startDir.getPath());
    EXPECT_EQ(resolve(c.tmpDir), settings->tmpDir.getPath());
    EXPECT_EQ(c.lockDir, settings->lockDir.getPath());
    const bool startupPath = options[0] == "--nativeStartupPath";
    EXPECT_EQ(startupPath ? temp_ / "start" : temp_ / "Contents",
              settings->appDir);
    EXPECT_EQ(settings->appDir, runDir_);
  }
}

TEST_F(SettingsTest, WorkDirIsRewrittenInTheArgumentList) {
  auto settings = make({"--workDir", "fresh", "--other"});
  EXPECT_TRUE(File(temp_ / "start/fresh").isDirectory());
  // Index 4 is the option's value: 0 is the program, 1 "--nativeExecutable", 2 its path and 3
  // "--workDir". The rewrite is made in the caller's list, so getJavaArguments passes on the
  // absolute path as well.
  EXPECT_EQ(temp_ / "start/fresh", args_[4]);
  EXPECT_EQ(temp_ / "start/fresh", settings->startDir.getPath());
  EXPECT_EQ(temp_ / "start/fresh", settings->launcherDir.getPath());
  EXPECT_EQ("", settings->startDirError);
}

TEST_F(SettingsTest, WorkDirAsLastArgumentTakesNoAppendedValue) {
  // The appended "--nativeLauncherVersion" is never an option's value.
  auto settings = make({"--workDir"});
  // The option ends the search even without a value, which leaves the application data folder as
  // the result.
  EXPECT_EQ(temp_ / "appdata", settings->startDir.getPath());
  EXPECT_FALSE(File(temp_ / "start/--nativeLauncherVersion").exist());
  EXPECT_EQ("--nativeLauncherVersion", args_[args_.size() - 2]);
  for (const std::string& arg : platform_.lastArgs)
    EXPECT_NE("--nativeLauncherVersion", arg);
}

TEST_F(SettingsTest, WorkDirNamingAFile) {
  writeFile(temp_ / "start/plain", "x");
  auto settings = make({"--workDir", "plain"});
  // The message quotes the absolute path, because the option is rewritten before the folder is
  // checked.
  EXPECT_EQ("Cannot start Tessaline in \"" + (temp_ / "start/plain") +
                "\": the specified path is not a valid directory.",
            settings->startDirError);
  // On the test platform the launcher folder is the start folder, so the empty path carries over.
  EXPECT_EQ("", settings->startDir.getPath());
  EXPECT_EQ("", settings->launcherDir.getPath());

  foundation::ScopedAlertRecorder alerts;
  EXPECT_FALSE(settings->checkValidStartDirectory(&platform_));
  // An ASSERT, since the next line reads the first element and must not run on an empty list.
  ASSERT_EQ(1u, alerts.alerts().size());
  EXPECT_EQ(settings->startDirError, alerts.alerts()[0].informativeText);
}

TEST_F(SettingsTest, HashesAndRuntimeOfTheWorkFolder) {
  // An empty folder is enough, as its name alone becomes javaVersion. It lies below "Contents" and
  // not below the work folder, because the lookup runs from the application folder.
  ASSERT_TRUE(File(temp_ / "Contents/runtime/jre-x64/jre1.8.0_51").mkDirs());
  writeFile(temp_ / "work/launcher.jar", "jar");
  writeFile(temp_ / "work/launcher.dll", "dll");
  // The files have to exist by now: hashes are taken during construction and not refreshed later.
  auto settings = make({"--workDir", temp_ / "work"});
  EXPECT_EQ("jre1.8.0_51", settings->javaVersion);
  EXPECT_EQ(File(temp_ / "work/launcher.jar").getSHA1(), settings->jarHash);
  EXPECT_EQ(File(temp_ / "work/launcher.dll").getSHA1(), settings->libraryHash);
}

TEST(SettingsTextTest, ReplaceString) {
  LogFile log("", false, true);
  ScopedTempDir temp;
  ScopedCurrentDirectory cwd(temp.path());
  TestPlatform platform(log, temp / "data", temp.path());
  std::vector<std::string> args = {"/program", "--nativeExecutable", "/none"};
  // Only an object to call the helpers on; its folders and hashes play no part in the checks.
  Settings settings(&platform, args);
  const struct {
    std::string subject, search, replacement, out;
  } kCases[] = {
      {"<game><game>", "<game>", "Tessaline", "TessalineTessaline"},
      {"a <game> b", "<game>", "<game>!", "a <game>! b"},
      {"no marker", "<game>", "x", "no marker"},
      {"abc", "", "x", "abc"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.subject);
    // Two cases guard against endless loops: "<game>!" contains the text searched for, and the
    // empty search string would match everywhere.
    EXPECT_EQ(c.out,
              settings.replaceString(c.subject, c.search, c.replacement));
  }
  // A text without the marker comes back as it was.
  EXPECT_EQ("text", settings.getStringFromGame("text"));
}

TEST(SettingsTextTest, JavaArgumentsStartAtTheFirstOption) {
  LogFile log("", false, true);
  ScopedTempDir temp;
  ScopedCurrentDirectory cwd(temp.path());
  TestPlatform platform(log, temp / "data", temp.path());
  // The folder is already absolute, so the constructor's rewrite leaves the value equal to the
  // path expected below.
  std::vector<std::string> args = {"/program", "plain", "--workDir",
                                   temp / "w"};
  Settings settings(&platform, args);
  // "/program" and "plain" stand before the first element with "--" and are dropped. The option,
  // its value and the appended pair remain, four elements in all.
  EXPECT_EQ(
      (std::vector<std::string>{"--workDir", temp / "w",
                                "--nativeLauncherVersion", settings.version}),
      settings.getJavaArguments());
}

}  // namespace
