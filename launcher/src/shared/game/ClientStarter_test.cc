// The client starter's parts that need no server: the download list and the
// class path it builds, the Java command line, the natives folder and the
// jar it unpacks into it, the version files, and the progress ticks.

#include "shared/game/ClientStarter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <boost/asio/error.hpp>

#include "ClientStarterTestUtil.h"
#include "shared/game/Process.h"
#include "shared/io/Downloadable.h"
#include "shared/io/SHA1.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/scoped_unwritable.h"

using namespace starter_test;

namespace {

class ClientStarterTest : public testing::Test {
 protected:
  std::shared_ptr<ClientStarter> Build(const InstanceSetup& setup) {
    return setup.Build(callbacks_, work_.path());
  }
  std::vector<std::string> Ids() { return AllErrorIds(browser_); }

  tessaline_test::ScopedTempDir work_{"starter"};
  // Must stay above callbacks_, whose initializer uses it; members are initialized in the order of
  // their declaration.
  CefRefPtr<cef_test::RecordingBrowser> browser_ =
      cef_test::RecordingBrowser::Create();
  std::shared_ptr<GameCallbacks> callbacks_ =
      std::make_shared<GameCallbacks>(3, browser_, false);
};

// Checks the order of the download list (client jar, logging file if there is one, then the
// libraries as given) and that natives libraries are downloaded but left out of the class path.
TEST_F(ClientStarterTest, DownloadListNativesAndClassPath) {
  const fs::path libs = work_.path() / "libraries";
  struct Case {
    const char* name;
    bool logging;
    std::vector<bool> extract;
    // Each entry ends with its own ":", the last one too, so that the client jar can follow
    // directly. With natives only, the string is empty.
    std::string classpath;
  } cases[] = {
      {"two plain libraries",
       false,
       {false, false},
       (libs / "a/a.jar").string() + ":" + (libs / "b/b.jar").string() + ":"},
      {"a natives library between",
       true,
       {false, true, false},
       (libs / "a/a.jar").string() + ":" + (libs / "c/c.jar").string() + ":"},
      {"only natives", false, {true, true}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstanceSetup setup;
    const char* names[] = {"a/a.jar", "b/b.jar", "c/c.jar"};
    // The length of extract decides how many of the three names are used: two flags give a/a.jar
    // and b/b.jar.
    for (size_t i = 0; i < c.extract.size(); ++i)
      setup.libraries.push_back(Library(names[i], c.extract[i]));
    if (c.logging) {
      setup.loggerConfig = std::make_shared<LoggerConfig>(
          "log.xml", "log.xml", 10, "http://127.0.0.1:9/log.xml", boost::none,
          "-Dlog=${path}");
    }
    std::shared_ptr<ClientStarter> starter = Build(setup);

    std::vector<std::string> targets;
    for (const auto& download : starter->GetDownloads())
      targets.push_back(download->target.string());
    std::vector<std::string> expected = {
        (work_.path() / "versions/1.0/1.0.jar").string()};
    if (c.logging)
      expected.push_back(
          (work_.path() / "assets/log_configs/log.xml").string());
    for (size_t i = 0; i < c.extract.size(); ++i)
      expected.push_back((libs / names[i]).string());
    EXPECT_EQ(expected, targets);
    EXPECT_EQ("1.0.jar", starter->GetDownloads().front()->displayName);
    EXPECT_EQ(c.classpath, starter->GetClasspath());
    // Building a starter doesn't add up any sizes; PrepareSteps does that, and it hasn't run here.
    EXPECT_EQ(0u, starter->GetTotalBytes());
  }
}

// Fixes the whole argument order: the Java arguments, the logging argument, the library path, the
// class path, the main class and last the game's own arguments. The library path is empty because
// no natives folder has been made.
TEST_F(ClientStarterTest, JavaCommandLine) {
  const fs::path work = work_.path();
  const std::string jar = (work / "versions/1.0/1.0.jar").string();
  struct Case {
    const char* name;
    // An empty string adds no argument at all, while the leading space of " -X" gives an empty
    // argument before "-X".
    std::string javaArgs;
    bool logging;
    bool library;
    std::vector<std::string> expected;
  } cases[] = {
      {"bare",
       "",
       false,
       false,
       {"-Djava.library.path=", "-cp", jar, "Main", "--demo"}},
      // Only the space splits; a doubled one gives an empty argument.
      {"java arguments",
       "-Xmx1G  -Da=\tb",
       false,
       false,
       {"-Xmx1G", "", "-Da=\tb", "-Djava.library.path=", "-cp", jar, "Main",
        "--demo"}},
      {"logging and a library",
       " -X",
       true,
       true,
       {"", "-X", "-Dlog=" + (work / "assets/log_configs/log.xml").string(),
        "-Djava.library.path=", "-cp",
        (work / "libraries/l/l.jar").string() + ":" + jar, "Main", "--demo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstanceSetup setup;
    setup.javaArgs = c.javaArgs;
    setup.gameCommandLine = {"--demo"};
    if (c.logging) {
      setup.loggerConfig = std::make_shared<LoggerConfig>(
          "log.xml", "log.xml", 10, "http://127.0.0.1:9/log.xml", boost::none,
          "-Dlog=${path}");
    }
    if (c.library)
      setup.libraries.push_back(Library("l/l.jar"));
    // The dock icon is in the index, yet this platform's Java runtime takes
    // no dock arguments, so none appear.
    setup.assetIndex = AssetIndex::Create("index", nullptr);
    // The hash is only forty letters long to have the shape of a SHA-1 in hex; no file belongs to
    // it.
    setup.assetIndex->objects.push_back(std::make_shared<AssetObject>(
        std::string(40, 'a'), "icons/tessaline.icns", 5));
    EXPECT_EQ(c.expected, Build(setup)->BuildArguments());
  }
}

// Calls CreateTempDir twice on one starter, as two starts would, and checks place, name and
// permissions. The method returns an error or none, so a false value means success.
TEST_F(ClientStarterTest, NativesFolderIsPrivateAndNewForEveryStart) {
  std::shared_ptr<ClientStarter> starter = Build(InstanceSetup());
  auto first = std::make_shared<fs::path>();
  auto second = std::make_shared<fs::path>();
  ASSERT_FALSE(starter->CreateTempDir(first));
  ASSERT_FALSE(starter->CreateTempDir(second));
  EXPECT_NE(*first, *second);
  for (const fs::path& dir : {*first, *second}) {
    EXPECT_EQ(ClientStarter::NativesRoot(work_.path()), dir.parent_path());
    const std::string name = dir.filename().string();
    // Four groups of four hex digits and three dashes make 4 * 4 + 3 = 19 characters.
    ASSERT_EQ(19u, name.size());
    for (size_t i = 0; i < name.size(); ++i) {
      // The dashes stand at the indexes 4, 9 and 14, where the remainder by 5 is 4. The other
      // places must hold lower-case hex digits.
      if (i % 5 == 4)
        EXPECT_EQ('-', name[i]);
      else
        EXPECT_TRUE(isxdigit(name[i]) && !isupper(name[i])) << name;
    }
  }
  // The parent folder is checked as well, since a private folder in an open parent could still be
  // renamed or replaced by others.
  for (const fs::path& dir : {*first, first->parent_path()}) {
    struct stat info;
    ASSERT_EQ(0, stat(dir.c_str(), &info));
    // The mask keeps the set-id and sticky bits along with the permissions, so the mode has to be
    // exactly 0700, whatever the umask is.
    EXPECT_EQ(static_cast<mode_t>(S_IRWXU), info.st_mode & 07777) << dir;
  }

  // A file where the private folder belongs cannot be used.
  fs::remove_all(ClientStarter::NativesRoot(work_.path()));
  // Puts a plain file in the place of the natives root, so that no folder can be created below it.
  WriteFile(ClientStarter::NativesRoot(work_.path()), "x");
  boost::optional<LaunchError> error = starter->CreateTempDir(first);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_CREATE_TEMP_DIR, error->id);
}

// The starter unpacks a library's jar from below the libraries folder; what
// the unpacking does with each entry is NativesJar's (NativesJar_test.cc).
TEST_F(ClientStarterTest, ExtractLibraryTakesTheJarBelowTheLibraries) {
  WriteFile(work_.path() / "libraries/n/natives.jar",
            ZipBytes({{"liba.so", "A"}}));
  InstanceSetup setup;
  setup.libraries = {Library("n/natives.jar", true),
                     Library("n/missing.jar", true)};
  std::shared_ptr<ClientStarter> starter = Build(setup);
  auto dest = std::make_shared<fs::path>();
  ASSERT_FALSE(starter->CreateTempDir(dest));

  EXPECT_FALSE(starter->ExtractLibrary(setup.libraries[0], *dest));
  EXPECT_EQ("A", ReadFile(*dest / "liba.so"));
  boost::optional<LaunchError> error =
      starter->ExtractLibrary(setup.libraries[1], *dest);
  ASSERT_TRUE(error);
  EXPECT_EQ(LaunchErrors::CANT_EXTRACT_NATIVES, error->id);
  EXPECT_EQ(work_.path() / "libraries/n/missing.jar",
            error->file.value_or(fs::path()));
}

// Follows three version files through the check and then the install. A missing file and a
// differing one stay in the list of installs, while one with the same SHA-1 is dropped and not
// written again.
TEST_F(ClientStarterTest, CheckInstallationKeepsWhatMustBeWritten) {
  const fs::path versions = work_.path() / "versions";
  WriteFile(versions / "same/same.json", "{\"id\":\"same\"}");
  WriteFile(versions / "old/old.json", "{\"id\":\"old-text\"}");
  InstanceSetup setup;
  setup.installs = {{"missing", "{\"id\":\"missing\"}"},
                    {"same", "{\"id\":\"same\"}"},
                    {"old", "{\"id\":\"old\"}"}};
  std::shared_ptr<ClientStarter> starter = Build(setup);
  ASSERT_TRUE(starter->CheckInstallation());
  std::map<std::string, std::string> expected = {
      {"missing", "{\"id\":\"missing\"}"}, {"old", "{\"id\":\"old\"}"}};
  // "same" is gone from the list. CheckInstallation empties the map first and puts back only the
  // entries that still need writing.
  EXPECT_EQ(expected, starter->GetInstalls());
  // The differing file stays until the start's install replaces it.
  EXPECT_EQ("{\"id\":\"old-text\"}", ReadFile(versions / "old/old.json"));
  EXPECT_TRUE(Ids().empty());

  EXPECT_TRUE(starter->InstallVersion());
  EXPECT_EQ("{\"id\":\"old\"}", ReadFile(versions / "old/old.json"));
  EXPECT_EQ("{\"id\":\"missing\"}",
            ReadFile(versions / "missing/missing.json"));
  for (const char* id : {"old", "missing"}) {
    // Counts the folder's direct entries. Exactly one means that only the version file is there.
    size_t files = std::distance(fs::directory_iterator(versions / id),
                                 fs::directory_iterator());
    EXPECT_EQ(1u, files) << "no temporary file is left in " << id;
  }
}

// Each case must end with a single report holding one error and the path it is about. inCheck
// tells which of the two steps has to fail; the other cases must pass the check first.
TEST_F(ClientStarterTest, VersionFileFailures) {
  const fs::path versions = work_.path() / "versions";
  // A folder named like the version file: it exists, so the check can't treat it as missing, and
  // it isn't a regular file either.
  fs::create_directories(versions / "dir/dir.json");
  // A path below a plain file counts as not found for Boost.Filesystem, so the check keeps this
  // version for installing and only the install meets the obstacle.
  WriteFile(versions / "blocked", "a file where the folder belongs");
  struct Case {
    const char* name;
    std::string id;
    bool inCheck;  // the check fails; else the install does
    std::string error;
    fs::path file;
  } cases[] = {
      {"directory as version file", "dir", true, LaunchErrors::CANT_ACCESS_FILE,
       versions / "dir/dir.json"},
      {"empty id", "", true, LaunchErrors::FAILED_TO_INSTALL_VERSION,
       versions / ""},
      {"dots", "..", true, LaunchErrors::FAILED_TO_INSTALL_VERSION,
       versions / ".."},
      {"slash", "a/b", true, LaunchErrors::FAILED_TO_INSTALL_VERSION,
       versions / "a/b"},
      {"class-path separator", "a:b", true, LaunchErrors::CORRUPT_VERSION,
       versions / "a:b"},
      {"file where the folder belongs", "blocked", false,
       LaunchErrors::CANT_CREATE_DIRECTORY, versions / "blocked/blocked.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The browser is shared by all cases; without this, the count of one report below would
    // include those of earlier cases.
    browser_->ClearMessages();
    InstanceSetup setup;
    // "zzz" sorts after every case: a failure ends the step before it.
    setup.installs = {{c.id, "{}"}, {"zzz", "{}"}};
    std::shared_ptr<ClientStarter> starter = Build(setup);
    if (c.inCheck) {
      EXPECT_FALSE(starter->CheckInstallation());
    } else {
      ASSERT_TRUE(starter->CheckInstallation());
      EXPECT_FALSE(starter->InstallVersion());
    }
    std::vector<Report> failed = ReportsOf(browser_, "failed");
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(std::vector<std::string>{c.error}, Ids());
    CefRefPtr<CefDictionaryValue> error =
        failed[0].args->GetList(0)->GetDictionary(0);
    EXPECT_EQ(c.file.string(),
              error->GetDictionary("file")->GetString("path").ToString());
    EXPECT_FALSE(fs::exists(versions / "zzz"));
  }
}

// The version file goes through a temporary file beside it; when nothing
// can be created in the version's folder the install fails and names the
// version file.
TEST_F(ClientStarterTest, AVersionFileThatCannotBeWrittenFailsTheInstall) {
  const fs::path folder = work_.path() / "versions/1.0";
  WriteFile(folder / "1.0.json", "old");
  // Made after the old file is written, since nothing can be created in the folder from here on.
  tessaline_test::ScopedUnwritable locked(folder.string());
  if (!locked.made())
    GTEST_SKIP() << "no way to make a folder unwritable here";
  InstanceSetup setup;
  setup.installs = {{"1.0", "{\"id\":\"1.0\"}"}};
  std::shared_ptr<ClientStarter> starter = Build(setup);
  // The check only reads, so the locked folder doesn't disturb it. The text "old" differs from the
  // wanted one, which keeps the version in the list for the install to fail on.
  ASSERT_TRUE(starter->CheckInstallation());
  EXPECT_FALSE(starter->InstallVersion());
  std::vector<Report> failed = ReportsOf(browser_, "failed");
  ASSERT_EQ(1u, failed.size());
  EXPECT_EQ(std::vector<std::string>{LaunchErrors::FAILED_TO_INSTALL_VERSION},
            Ids());
  CefRefPtr<CefDictionaryValue> error =
      failed[0].args->GetList(0)->GetDictionary(0);
  EXPECT_EQ((folder / "1.0.json").string(),
            error->GetDictionary("file")->GetString("path").ToString());
  EXPECT_FALSE(error->GetString("details").empty()) << "the system's reason";
  // The old text survives because the new one is written to another file first and never gets to
  // replace it.
  EXPECT_EQ("old", ReadFile(folder / "1.0.json"));
}

// A progress timer that fails (anything but its own cancellation) ends the
// phase with one internal error; a cancelled one says nothing.
TEST_F(ClientStarterTest, AFailingProgressTimerEndsThePhase) {
  const boost::system::error_code broken =
      make_error_code(boost::asio::error::bad_descriptor);
  const boost::system::error_code aborted =
      make_error_code(boost::asio::error::operation_aborted);
  struct Case {
    const char* name;
    std::function<void(ClientStarter&,
                       const boost::system::error_code&,
                       std::shared_ptr<ProgressPhase>)>
        tick;
    std::string details;
  } cases[] = {
      {"download",
       [](ClientStarter& starter, const boost::system::error_code& error,
          std::shared_ptr<ProgressPhase> phase) {
         starter.UpdateDownloadProgress(
             error, phase, std::make_shared<ClientStarter::CurrentFile>());
       },
       "Performing download progress callback"},
      {"extraction",
       [](ClientStarter& starter, const boost::system::error_code& error,
          std::shared_ptr<ProgressPhase> phase) {
         starter.UpdateExtractProgress(
             error, phase, std::make_shared<ClientStarter::CurrentName>());
       },
       "Performing extract progress callback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser_->ClearMessages();
    std::shared_ptr<ClientStarter> starter = Build(InstanceSetup());
    auto phase = std::make_shared<ProgressPhase>();
    c.tick(*starter, aborted, phase);
    EXPECT_TRUE(Reports(browser_).empty());
    EXPECT_FALSE(phase->failed);

    c.tick(*starter, broken, phase);
    EXPECT_TRUE(phase->failed);
    EXPECT_TRUE(phase->loop.stopped());
    std::vector<Report> failed = ReportsOf(browser_, "failed");
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(std::vector<std::string>{LaunchErrors::INTERNAL_ERROR}, Ids());
    EXPECT_EQ(c.details + "\n" + broken.message(), failed[0]
                                                       .args->GetList(0)
                                                       ->GetDictionary(0)
                                                       ->GetString("details")
                                                       .ToString());
    EXPECT_TRUE(ReportsOf(browser_, "progress").empty());
  }
}

// Calls StartGame directly, without download or extraction, so each case decides alone what is on
// disk. A failure gives the empty pair and one error; a success gives the callbacks and the
// process.
TEST_F(ClientStarterTest, StartGameChecksTheJarAndTheJava) {
  const fs::path jar = work_.path() / "versions/1.0/1.0.jar";
  const fs::path link = work_.path() / "java-link";
  // The cases with a working Java go through this link, so that the last one can show that it gets
  // resolved.
  fs::create_symlink("/usr/bin/java", link);
  struct Case {
    const char* name;
    bool jarIsFolder;
    bool writeJar;
    fs::path java;
    std::string error;  // "" for a created process
  } cases[] = {
      {"missing jar", false, false, link, LaunchErrors::GAME_MISSING},
      {"jar is a folder", true, false, link, LaunchErrors::GAME_MISSING},
      {"missing java", false, true, work_.path() / "no-java",
       LaunchErrors::JAVA_MISSING},
      {"java through a link", false, true, link, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    browser_->ClearMessages();
    // The path may hold a folder or a file from the case before: "jar is a folder" leaves a folder
    // there, which would keep the next case from writing its jar.
    fs::remove_all(jar);
    if (c.jarIsFolder)
      fs::create_directories(jar);
    if (c.writeJar)
      WriteFile(jar, "jar");
    InstanceSetup setup;
    setup.javaExecutable = c.java;
    GameStarter::StartResult result = Build(setup)->StartGame();
    if (c.error.empty()) {
      EXPECT_EQ(callbacks_, result.first);
      // An ASSERT, because the next line dereferences the process.
      ASSERT_TRUE(result.second);
      // canonical() resolves every link on the way, so this also holds where /usr/bin/java is
      // itself a link.
      EXPECT_EQ(fs::canonical("/usr/bin/java"), result.second->GetExecutable());
      EXPECT_TRUE(Ids().empty());
    } else {
      EXPECT_FALSE(result.first);
      EXPECT_FALSE(result.second);
      EXPECT_EQ(std::vector<std::string>{c.error}, Ids());
    }
  }
}

}  // namespace
