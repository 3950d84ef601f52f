// The real bootstrap program in a bundle of its own, against a loopback
// configuration server, ending in each of its ways.

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "BootstrapRun.h"
#include "content_server.h"
#include "shared/io/SHA1.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

const char kConfigPath[] = "/tl-staging/launcher.json";
const char kRuntime[] = "jre1.8.0_51";
const char kDownloadMessage[] =
    "Tessaline updater: Unable to download Tessaline. Please try again later.";

// What `git log -1 --format=FORMAT` says of the source tree's checked-out
// commit, without the line end; empty when git cannot tell.
std::string treeCommit(const std::string& format) {
  const std::string command = std::string("TZ=UTC git -C '") +
                              BOOTSTRAP_SOURCE_DIR +
                              "' log -1 --format=" + format + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe)
    return "";
  std::string out;
  char buffer[256];
  size_t got;
  while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    out.append(buffer, got);
  if (pclose(pipe) != 0)
    return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
    out.pop_back();
  return out;
}

class BootstrapTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }

  std::string ownHash() const { return SHA1::from_file(bundle_->executable()); }
  void serveHash(const std::string& hash) {
    server_.AddFile(kConfigPath, "{\"osx\": {\"apphash\": \"" + hash + "\"}}");
  }
  RunResult run(const std::vector<std::string>& arguments) {
    return bundle_->run(arguments, server_.BaseUrl());
  }
  // The log lines after the byte-order mark.
  std::vector<std::string> logLines() {
    const std::string text = bundle_->log();
    EXPECT_EQ(0u, text.find("\xEF\xBB\xBF")) << "no byte-order mark";
    return splitLines(text.substr(std::min<size_t>(3, text.size())));
  }
  // The updater's record once it has written it (up to ten seconds).
  std::vector<std::string> waitForUpdater() {
    for (int i = 0; i < 1000; ++i) {
      if (access(bundle_->updaterRecord().c_str(), F_OK) == 0)
        return splitLines(readFile(bundle_->updaterRecord()));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
  }
  void releaseUpdater() {
    writeFile(bundle_->updaterRecord() + ".release", "go");
    for (int i = 0; i < 1000; ++i) {
      if (access((bundle_->updaterRecord() + ".done").c_str(), F_OK) == 0)
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::unique_ptr<BootstrapBundle> bundle_ =
      std::make_unique<BootstrapBundle>();
  tessaline_test::ContentServer server_;
};

TEST_F(BootstrapTest, MatchingHashHandsOverToTheLauncher) {
  serveHash(ownHash());
  bundle_->installRuntime(kRuntime);
  writeFile(bundle_->contents() + "/MacOS/launcher", "stub");
  chmod((bundle_->contents() + "/MacOS/launcher").c_str(), 0644);

  RunResult result = run({"--extra", "two words", ""});
  EXPECT_EQ(0, result.exitStatus) << result.standardError;

  const std::vector<std::string> record = bundle_->launcherRecord();
  const std::string java =
      bundle_->contents() + "/runtime/jre-x64/" + kRuntime + "/bin/java";
  ASSERT_EQ(15u, record.size())
      << readFile(bundle_->root() + "/launcher-record.txt");
  EXPECT_EQ("SetBootstrapVersionInfo", record[0]);
  EXPECT_EQ(EXPECTED_VERSION_NAME, record[1]);
  EXPECT_TRUE(std::regex_match(record[2], std::regex("[0-9a-f]{40}")))
      << record[2];
  EXPECT_TRUE(std::regex_match(
      record[3], std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}Z")))
      << record[3];
  // The program was built from the commit checked out now, after that
  // commit was made (a stamp taken when CMake configured would name an
  // older commit, and an earlier time, after later commits).
  const std::string commit = treeCommit("%H");
  if (!commit.empty()) {
    EXPECT_EQ(commit, record[2]);
    // Both in UTC and to the minute, so they compare as text.
    const std::string committed =
        treeCommit("%cd --date=format-local:%Y-%m-%dT%H:%MZ");
    EXPECT_GE(record[3], committed);
  }
  EXPECT_EQ("RunLauncher", record[4]);
  EXPECT_EQ(bundle_->dataFolder(), record[5]);
  EXPECT_EQ(java, record[6]);
  EXPECT_EQ(".", record[7]);
  // The raw argc and argv, without what the settings appended.
  EXPECT_EQ("4", record[8]);
  EXPECT_EQ(bundle_->executable(), record[9]);
  EXPECT_EQ("--extra", record[10]);
  EXPECT_EQ("two words", record[11]);
  EXPECT_EQ("", record[12]);
  EXPECT_EQ("cwd", record[13]);
  EXPECT_EQ(bundle_->contents(), record[14]);

  const std::vector<std::string> log = logLines();
  const std::vector<std::string> expected = {
      std::string("Native Launcher Version: ") + EXPECTED_VERSION_NAME,
      "Operating System: OSX ",
      "Application Hash: " + ownHash(),
      "Application Data directory: " + bundle_->dataFolder(),
      "Executable Path: " + bundle_->executable(),
      "App Directory dir: " + bundle_->contents(),
      "Start dir: " + bundle_->dataFolder(),
      "Launcher dir: " + bundle_->dataFolder(),
      "TmpDir dir: " + bundle_->dataFolder() + "/tmp",
      std::string("Java Version: ") + kRuntime,
      "x64: 1",
      "LauncherConfiguration from: " + server_.Url(kConfigPath),
      "Native launcher is current",
  };
  ASSERT_EQ(expected.size(), log.size()) << bundle_->log();
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 1)
      EXPECT_EQ(0u, log[i].find(expected[i]));  // The version text follows.
    else
      EXPECT_EQ(expected[i], log[i]);
  }

  // The runtime's programs and the bundle's executables were made
  // executable; those that do not exist were skipped.
  struct stat info;
  for (const std::string& path : {java,
                                  bundle_->contents() + "/runtime/jre-x64/" +
                                      kRuntime + "/lib/jspawnhelper",
                                  bundle_->contents() + "/MacOS/launcher"}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(0755u, info.st_mode & 07777);
  }
  EXPECT_NE(0,
            access((bundle_->contents() + "/MacOS/JavaApplicationStub").c_str(),
                   F_OK));
  EXPECT_EQ(1, server_.RequestCount(kConfigPath));
}

TEST_F(BootstrapTest, WorkAndLockFolderOptions) {
  serveHash(ownHash());
  bundle_->installRuntime(kRuntime);
  RunResult result =
      run({"--workDir", "fresh", "--lockDir", "locks\\", "--tmpDir"});
  EXPECT_EQ(0, result.exitStatus) << result.standardError;
  const std::vector<std::string> record = bundle_->launcherRecord();
  ASSERT_GE(record.size(), 9u);
  // Made absolute against the folder the program was started in.
  EXPECT_EQ(bundle_->startFolder() + "/fresh", record[5]);
  EXPECT_TRUE(
      boost::filesystem::is_directory(bundle_->startFolder() + "/fresh"));
  EXPECT_EQ("locks", record[7]);
  EXPECT_EQ("6", record[8]);
  EXPECT_EQ("fresh", record[11]);  // argv is not rewritten.
}

// The root reaches the launcher as the root, not as the empty path, which
// would mean no lock folder at all.
TEST_F(BootstrapTest, TheRootIsALockFolderLikeAnyOther) {
  serveHash(ownHash());
  bundle_->installRuntime(kRuntime);
  RunResult result = run({"--lockDir", "/"});
  EXPECT_EQ(0, result.exitStatus) << result.standardError;
  const std::vector<std::string> record = bundle_->launcherRecord();
  ASSERT_GE(record.size(), 8u);
  ASSERT_FALSE(record[7].empty());
  EXPECT_EQ("/", boost::filesystem::canonical(record[7]).string());
}

TEST_F(BootstrapTest, DifferentHashStartsTheUpdaterWithoutWaiting) {
  serveHash(std::string(40, '0'));
  bundle_->installRuntime(kRuntime);
  RunResult result = run({"--extra", "two words"});
  // The bootstrap has ended; the updater is still waiting to be released.
  EXPECT_EQ(0, result.exitStatus) << result.standardError;
  const std::vector<std::string> updater = waitForUpdater();
  EXPECT_NE(0, access((bundle_->updaterRecord() + ".done").c_str(), F_OK));
  releaseUpdater();

  ASSERT_EQ(9u, updater.size()) << readFile(bundle_->updaterRecord());
  EXPECT_NE("session " + std::to_string(getsid(0)), updater[0]);
  const std::vector<std::string> arguments(updater.begin() + 1, updater.end());
  EXPECT_EQ((std::vector<std::string>{
                "--nativePath", bundle_->bundle(), "--nativeStartupPath",
                bundle_->contents(), "--nativeExecutable",
                bundle_->executable(), "--extra", "two words"}),
            arguments);
  EXPECT_TRUE(bundle_->launcherRecord().empty());
  const std::vector<std::string> log = logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ("Native update needed", log[log.size() - 2]);
  EXPECT_EQ("We need to update!", log.back());
}

TEST_F(BootstrapTest, DocumentsThatNeedAnUpdate) {
  const struct {
    const char* name;
    std::string document;
  } kCases[] = {
      {"no platform section", "{\"java\": {\"sha1\": \"x\"}}"},
      {"no apphash", "{\"osx\": {\"applink\": \"https://x/app.zip\"}}"},
      {"another hash",
       "{\"osx\": {\"apphash\": \"" + std::string(40, 'a') + "\"}}"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bundle_ = std::make_unique<BootstrapBundle>();
    server_.AddFile(kConfigPath, c.document);
    RunResult result = run({});
    EXPECT_EQ(0, result.exitStatus);
    EXPECT_EQ(7u, waitForUpdater().size());  // The session and six arguments.
    releaseUpdater();
    EXPECT_TRUE(bundle_->launcherRecord().empty());
  }
}

// A SHA-1 names the same file in either case.
TEST_F(BootstrapTest, AnUpperCaseHashIsCurrent) {
  std::string upper = ownHash();
  for (char& ch : upper)
    ch = static_cast<char>(toupper(ch));
  serveHash(upper);
  bundle_->installRuntime(kRuntime);
  RunResult result = run({});
  EXPECT_EQ(0, result.exitStatus) << result.standardError;
  EXPECT_FALSE(bundle_->launcherRecord().empty());
  const std::vector<std::string> log = logLines();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ("Native launcher is current", log.back());
}

TEST_F(BootstrapTest, FailedUpdaterStartIsLoggedAndShown) {
  bundle_ = std::make_unique<BootstrapBundle>(/*withUpdater=*/false);
  serveHash(std::string(40, '0'));
  RunResult result = run({});
  EXPECT_EQ(0, result.exitStatus);
  const std::string log = bundle_->log();
  EXPECT_NE(std::string::npos,
            log.find("We need to update!\nFailed to start the updater: "))
      << log;
  EXPECT_NE(std::string::npos,
            result.standardError.find(
                "Tessaline updater: Unable to update the Tessaline Native "
                "Launcher"))
      << result.standardError;
}

TEST_F(BootstrapTest, NoConfigurationAndNoRuntimeShowsTheMessage) {
  server_.SetStatus(kConfigPath, 503, "<html>busy</html>");
  RunResult result = run({});
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_NE(std::string::npos, result.standardError.find(kDownloadMessage))
      << result.standardError;
  EXPECT_TRUE(bundle_->launcherRecord().empty());
  const std::vector<std::string> log = logLines();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ("LauncherConfiguration from: " + server_.Url(kConfigPath),
            log[log.size() - 2]);
  EXPECT_EQ("Failed to download config file", log.back());
}

TEST_F(BootstrapTest, UnreachableServerIsTriedThreeTimesWithoutRuntime) {
  tessaline_test::ContentServer resetting;
  ASSERT_TRUE(resetting.Start());
  resetting.AddFile(kConfigPath, "{}");
  resetting.SetResetAfter(kConfigPath, 0);
  RunResult result = bundle_->run({}, resetting.BaseUrl());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(3, resetting.RequestCount(kConfigPath));
  EXPECT_NE(std::string::npos, result.standardError.find(kDownloadMessage));

  // With a runtime: one try, then the hand-over without a message.
  bundle_->installRuntime(kRuntime);
  resetting.ResetObservations();
  result = bundle_->run({}, resetting.BaseUrl());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(1, resetting.RequestCount(kConfigPath));
  EXPECT_EQ(std::string::npos, result.standardError.find("Tessaline updater"));
  const std::vector<std::string> record = bundle_->launcherRecord();
  ASSERT_GE(record.size(), 7u);
  EXPECT_EQ("RunLauncher", record[4]);
}

TEST_F(BootstrapTest, MatchingHashWithoutRuntimeStillHandsOver) {
  serveHash(ownHash());
  RunResult result = run({});
  EXPECT_EQ(0, result.exitStatus);
  const std::vector<std::string> record = bundle_->launcherRecord();
  ASSERT_GE(record.size(), 8u);
  // The path does not exist, so it stays relative.
  EXPECT_EQ("./runtime/jre-x64/bin/java", record[6]);
}

// The real launcher library, started with no display, cannot open its
// browser: it says why in one line on standard error, and its failure is
// the program's exit status rather than a silent 0.
TEST_F(BootstrapTest, WithoutADisplayTheRealLauncherFailsAndSaysWhy) {
  bundle_ = std::make_unique<BootstrapBundle>(true, REAL_LAUNCHER);
  serveHash(ownHash());
  bundle_->installRuntime(kRuntime);
  RunResult result = run({});
  EXPECT_EQ(1, result.exitStatus) << result.standardError;
  // The launcher's one line comes last, after the bootstrap's own.
  const std::vector<std::string> lines = splitLines(result.standardError);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(0u, lines.back().find("The Tessaline launcher cannot start: no "
                                  "display: DISPLAY is not set (see "))
      << result.standardError;
}

TEST_F(BootstrapTest, PlainHttpConfigurationServerIsRefused) {
  serveHash(ownHash());
  bundle_->installRuntime(kRuntime);
  // "127.0.0.1" under another name that is not a loopback host name.
  RunResult result = bundle_->run(
      {}, "http://127.0.0.1.nip.example:" + std::to_string(server_.port()));
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(0, server_.TotalRequestCount());
  EXPECT_NE(std::string::npos,
            bundle_->log().find("Failed to download config file"));
}

TEST_F(BootstrapTest, ReadOnlyExecutableShowsTheMessageAndExits255) {
  serveHash(ownHash());
  RunResult result;
  if (!bundle_->runReadOnly({}, server_.BaseUrl(), result))
    GTEST_SKIP() << "no private read-only mount here: " << result.standardError;
  EXPECT_EQ(255, result.exitStatus) << result.standardError;
  EXPECT_NE(
      std::string::npos,
      result.standardError.find(
          "Tessaline updater: Unable to start Tessaline, if you are "
          "running from a dmg, please drag to Applications and try again"))
      << result.standardError;
  // The mark and the runtime information only; nothing fetched.
  const std::vector<std::string> log = logLines();
  ASSERT_EQ(11u, log.size()) << bundle_->log();
  EXPECT_EQ("x64: 1", log.back());
  EXPECT_EQ(0, server_.TotalRequestCount());
  EXPECT_TRUE(bundle_->launcherRecord().empty());
}

}  // namespace
