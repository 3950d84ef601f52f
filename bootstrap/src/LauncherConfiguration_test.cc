/*
 * Runs LauncherConfiguration and JsonParser against a local HTTP server, with a temporary folder
 * as the working directory. The fixture points the settings at that server; a test then adjusts
 * the settings or the served document and constructs a configuration, whose constructor does the
 * fetching and reading. Tests about decisions rather than fetching go through parsed(), which
 * hands a text straight to the parser. Results are checked through the configuration's fields, the
 * server's request counts and the log text written since the last markLog().
 */
#include "LauncherConfiguration.h"

#include <chrono>

#include <gtest/gtest.h>

#include "JsonParser.h"
#include "LogFile.h"
#include "OneShotHttpServer.h"
#include "Settings.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "content_server.h"
#include "test_support/network.h"

namespace {

using testing_support::readFile;
using testing_support::ScopedCurrentDirectory;
using testing_support::ScopedTempDir;
using testing_support::writeFile;

// Forty lower-case hex digits, so that a test can set the same digits in upper case against it.
const char kHash[] = "0123456789abcdef0123456789abcdef01234567";

class LauncherConfigurationTest : public testing::Test {
 protected:
  LauncherConfigurationTest()
      : cwd_(temp_.path()),
        log_(temp_ / "nativelog.txt", false, false),
        platform_(log_, temp_ / "appdata", temp_.path()) {
    // The file named by --nativeExecutable is written before Settings is built from the arguments
    // that name it.
    writeFile(temp_ / "exe", "me");
    args_ = {"/p", "--nativeExecutable", temp_ / "exe"};
    settings_ = std::make_unique<Settings>(&platform_, args_);
    // EXPECT rather than ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(server_.Start());
    settings_->configUrl = server_.Url("/tl-staging/launcher.json");
  }

  // The log after the byte-order mark and the lines written before the test.
  std::string logSinceStart() {
    // The log is opened once and only grows, so the remembered offset never lies beyond its end
    // and substr() cannot throw.
    return readFile(temp_ / "nativelog.txt").substr(logStart_);
  }
  // Remembers the log's current size in bytes. Call it just before the step under test, because
  // later comparisons are against the exact text from this point on.
  void markLog() { logStart_ = readFile(temp_ / "nativelog.txt").size(); }

  // A configuration read from `document` without fetching anything.
  std::unique_ptr<LauncherConfiguration> parsed(const std::string& document,
                                                bool* ok = nullptr) {
    // The change stays in settings_, so a test that calls parsed() and then wants a fetch has to
    // set the URL again.
    settings_->configUrl = "ftp://refused";  // Refused, so never fetched.
    // The constructor already tries the refused URL and logs that, so markLog() belongs after
    // parsed(), not before it.
    auto configuration =
        std::make_unique<LauncherConfiguration>(&platform_, *settings_, log_);
    // Fills the existing object in place. The caller gets the configuration even when the text was
    // refused, which lets a test check that no field was set.
    bool result = JsonParser::parseLauncherConfiguration(
        document, *configuration, *settings_, platform_);
    if (ok)
      *ok = result;
    return configuration;
  }

  // Members are built in this order and destroyed in reverse: the working directory, log and
  // platform all use temp_, and platform_ uses log_, so moving one up would hand over an object
  // not yet built.
  ScopedTempDir temp_;
  ScopedCurrentDirectory cwd_;
  LogFile log_;
  TestPlatform platform_;
  std::vector<std::string> args_;
  std::unique_ptr<Settings> settings_;
  tessaline_test::ContentServer server_;
  size_t logStart_ = 0;
};

TEST_F(LauncherConfigurationTest, ReadsTheKnownKeys) {
  // The decoys are deliberate: the "32" runtime and the "windows" section carry other values, so a
  // reader that picked the wrong section would show up in the fields below.
  server_.AddFile("/tl-staging/launcher.json", R"({
    // comments are allowed
    "java": {"sha1": "jar-sha", "lzma": {"url": "http://x/jar.lzma", "sha1": "lzma-sha"}},
    "osx": {
      "apphash": "app-sha", "applink": "http://x/app.zip", /* block */
      "64": {"jre": {"version": "jre1.8.0_51", "url": "http://x/jre.zip", "sha1": "jre-sha"}},
      "32": {"jre": {"version": "wrong"}}
    },
    "windows": {"apphash": "other"}
  })");
  markLog();
  LauncherConfiguration configuration(&platform_, *settings_, log_);
  EXPECT_TRUE(configuration.loaded);
  EXPECT_EQ("jar-sha", configuration.jarSha1);
  EXPECT_EQ("http://x/jar.lzma", configuration.jarLzmaUrl);
  EXPECT_EQ("lzma-sha", configuration.jarLzmaSha1);
  EXPECT_EQ("app-sha", configuration.appHash);
  EXPECT_EQ("http://x/app.zip", configuration.appLink);
  // The document has no "downloadhash", so the value of "apphash" stands in for it.
  EXPECT_EQ("app-sha", configuration.downloadHash);
  EXPECT_EQ("jre1.8.0_51", configuration.javaVersion);
  EXPECT_EQ("http://x/jre.zip", configuration.javaUrl);
  EXPECT_EQ("jre-sha", configuration.javaSha1);
  // An exact comparison: a successful load logs this one line and nothing else.
  EXPECT_EQ("LauncherConfiguration from: " + settings_->configUrl + "\n",
            logSinceStart());
  // No runtime installed: up to three tries, but the first succeeded.
  EXPECT_EQ(1, server_.RequestCount("/tl-staging/launcher.json"));
}

TEST_F(LauncherConfigurationTest, Documents) {
  // The parsed column says whether the text was accepted as JSON, not whether it held anything
  // useful: "[1, 2, 3]" is accepted and leaves the fields empty, while unclosed braces or empty
  // text are refused. A missing "downloadhash" takes over "apphash" (true becomes "true" in both
  // fields), but one that is present and null stays empty.
  const struct {
    const char* name;
    const char* document;
    bool parsed;
    std::string appHash, downloadHash, javaVersion, jarSha1;
  } kCases[] = {
      {"null", "null", true, "", "", "", ""},
      {"empty object", "{}", true, "", "", "", ""},
      {"no platform section", R"({"java": {"sha1": "j"}})", true, "", "", "",
       "j"},
      {"null platform section", R"({"osx": null, "java": {"sha1": "j"}})", true,
       "", "", "", "j"},
      {"downloadhash present",
       R"({"osx": {"apphash": "a", "downloadhash": "d"}})", true, "a", "d", "",
       ""},
      {"downloadhash null",
       R"({"osx": {"apphash": "a", "downloadhash": null}})", true, "a", "", "",
       ""},
      {"apphash true", R"({"osx": {"apphash": true}})", true, "true", "true",
       "", ""},
      {"only 32-bit runtime", R"({"osx": {"32": {"jre": {"version": "v"}}}})",
       true, "", "", "", ""},
      {"numbers and arrays count as absent",
       R"({"osx": {"apphash": 5, "downloadhash": [1], "64": {"jre": {"version": {}}}}})",
       true, "", "", "", ""},
      {"sections of the wrong type count as absent",
       R"({"java": [1, 2], "osx": "text"})", true, "", "", "", ""},
      {"root of another type", "[1, 2, 3]", true, "", "", "", ""},
      {"html error page", "<html><body>502</body></html>", false, "", "", "",
       ""},
      {"truncated", R"({"osx": {"apphash": "a")", false, "", "", "", ""},
      {"empty text", "", false, "", "", "", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    // A new configuration for each row, so nothing read from one document can pass for the result
    // of the next.
    auto configuration = parsed(c.document, &ok);
    EXPECT_EQ(c.parsed, ok);
    EXPECT_EQ(c.appHash, configuration->appHash);
    EXPECT_EQ(c.downloadHash, configuration->downloadHash);
    EXPECT_EQ(c.javaVersion, configuration->javaVersion);
    EXPECT_EQ(c.jarSha1, configuration->jarSha1);
  }
  // Deep nesting ends in a refusal, not an exception.
  std::string deep(5000, '[');
  // As many closing as opening brackets make the text well formed, so it is the depth of 5000 that
  // gets refused and not a syntax error.
  deep += std::string(5000, ']');
  // Starts as true so that the false expected below has to come from the parser.
  bool ok = true;
  parsed(deep, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(LauncherConfigurationTest, OnlyASuccessfulAnswerIsTheDocument) {
  // The error page is itself a readable document with an "apphash". An empty appHash afterwards
  // therefore shows that the body of a 404 was not read.
  server_.SetStatus("/tl-staging/launcher.json", 404,
                    R"({"osx": {"apphash": "from an error page"}})");
  markLog();
  LauncherConfiguration configuration(&platform_, *settings_, log_);
  EXPECT_FALSE(configuration.loaded);
  EXPECT_EQ("", configuration.appHash);
  EXPECT_EQ("LauncherConfiguration from: " + settings_->configUrl +
                "\nFailed to download config file\n",
            logSinceStart());
  // A server answer is not retried.
  EXPECT_EQ(1, server_.RequestCount("/tl-staging/launcher.json"));
}

TEST_F(LauncherConfigurationTest, NothingFetchedTriesThreeTimesWithoutRuntime) {
  // With the server stopped nothing answers, and no runtime is installed, so there is nothing to
  // run either. A stopped server cannot count tries, which is why a second one follows.
  server_.Stop();
  LauncherConfiguration noRuntime(&platform_, *settings_, log_);
  EXPECT_FALSE(noRuntime.loaded);
  EXPECT_FALSE(noRuntime.canRunWithoutConfig());

  // A server that resets every connection: each try reaches it.
  tessaline_test::ContentServer resetting;
  ASSERT_TRUE(resetting.Start());
  settings_->configUrl = resetting.Url("/reset");
  resetting.AddFile("/reset", "{}");
  resetting.SetResetAfter("/reset", 0);
  LauncherConfiguration threeTries(&platform_, *settings_, log_);
  EXPECT_FALSE(threeTries.loaded);
  EXPECT_EQ(3, resetting.RequestCount("/reset"));

  // With a runtime version known, the launcher could run without the document, so a single try is
  // made instead of three.
  settings_->javaVersion = "jre1.8.0_51";
  // Clears the count of the first three requests; without this the next count would be 4 rather
  // than 1.
  resetting.ResetObservations();
  LauncherConfiguration oneTry(&platform_, *settings_, log_);
  EXPECT_FALSE(oneTry.loaded);
  EXPECT_EQ(1, resetting.RequestCount("/reset"));
  EXPECT_TRUE(oneTry.canRunWithoutConfig());
}

TEST_F(LauncherConfigurationTest, ConfigurationUrlMustBeHttpsOrLoopback) {
  const struct {
    const char* url;
    bool acceptable;
  } kCases[] = {
      {"https://meta.tessaline.invalid/tl-staging/launcher.json", true},
      {"HTTPS://meta.example/x", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.1.2.3/x", true},
      {"http://localhost/x", true},
      {"http://[::1]:99/x", true},
      {"http://meta.tessaline.invalid/x", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://127.0.0.1@evil.example/x", false},
      {"http://evil.example\\@127.0.0.1/x", false},
      {"http://1270.0.0.1/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"127.0.0.1/x", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.acceptable,
              LauncherConfiguration::isAcceptableConfigUrl(c.url));
  }
  settings_->configUrl =
      "http://meta.tessaline.invalid/tl-staging/launcher.json";
  markLog();
  // The same rule applied through the constructor: a refused URL ends like a failed download, with
  // loaded false and the same log line.
  LauncherConfiguration refused(&platform_, *settings_, log_);
  EXPECT_FALSE(refused.loaded);
  EXPECT_NE(std::string::npos,
            logSinceStart().find("Failed to download config file\n"));
}

TEST_F(LauncherConfigurationTest, NativeLauncherDecision) {
  // The settings hold the hash of the installed launcher; each row supplies the hash the document
  // would have named.
  settings_->appHash = kHash;
  const struct {
    const char* name;
    std::string configured;
    bool update;
    const char* line;
  } kCases[] = {
      {"equal", kHash, false, "Native launcher is current\n"},
      {"empty", "", true, "Native update needed\n"},
      // Hashes compare without regard to case.
      {"upper case", "0123456789ABCDEF0123456789ABCDEF01234567", false,
       "Native launcher is current\n"},
      {"one digit off", "0123456789abcdef0123456789abcdef01234568", true,
       "Native update needed\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Called inside the loop and before markLog(), since building the configuration writes lines
    // of its own.
    auto configuration = parsed("{}");
    configuration->appHash = c.configured;
    // Set by hand, because the refused URL in parsed() fetched nothing.
    configuration->loaded = true;
    markLog();
    EXPECT_EQ(c.update, configuration->shouldUpdateNativeLauncher());
    EXPECT_EQ(c.line, logSinceStart());
    // Marked again so that the second comparison sees just the line that needsUpdate() logs.
    markLog();
    // In the "equal" row this is false although no launcher library has been extracted, so a
    // missing library alone does not make needsUpdate() true here.
    EXPECT_EQ(c.update, configuration->needsUpdate());
    EXPECT_EQ(c.line, logSinceStart());
  }
}

TEST_F(LauncherConfigurationTest, JavaRuntimeDecision) {
  auto configuration = parsed("{}");
  configuration->javaVersion = "jre-new";
  // The two versions differ, so the platform is the sole reason for the first answer being false;
  // switching osx off below turns it into true.
  settings_->javaVersion = "jre-old";
  markLog();
  EXPECT_FALSE(configuration->shouldUpdateJavaRuntime());  // Never on osx.
  EXPECT_EQ("", logSinceStart());

  platform_.osx = false;
  EXPECT_TRUE(configuration->shouldUpdateJavaRuntime());
  EXPECT_EQ(
      "We need to update the java runtime!\nJava version: \"jre-new\"\n"
      "Current Java version: \"jre-old\"\n",
      logSinceStart());
  // A document that names no runtime version asks for no update. This differs from an empty app
  // hash, which does ask for one.
  configuration->javaVersion = "";
  EXPECT_FALSE(configuration->shouldUpdateJavaRuntime());
  configuration->javaVersion = "jre-old";
  EXPECT_FALSE(configuration->shouldUpdateJavaRuntime());
}

TEST_F(LauncherConfigurationTest, JavaLauncherDecision) {
  auto configuration = parsed("{}");
  const std::string launcherDir = settings_->launcherDir.getPath();
  // Library mode: always true, only the line differs.
  markLog();
  EXPECT_TRUE(configuration->shouldUpdateJavaLauncher());
  EXPECT_EQ("We need to extract the launcher library, it doesn't exist!\n",
            logSinceStart());
  // Existence is looked up on disk at the time of the call, while the hash comes from the
  // settings. The settings were built before this file existed, so the hash is set by hand.
  writeFile(launcherDir + "/launcher.dll", "dll");
  settings_->libraryHash = "libhash";
  markLog();
  EXPECT_TRUE(configuration->shouldUpdateJavaLauncher());
  EXPECT_EQ(
      "Launcher library exists, but I don't know if it's up to date. It has a "
      "hash of libhash\n",
      logSinceStart());

  // So far only launcher.dll has been written, so in jar mode the launcher again counts as
  // missing.
  platform_.jar = true;
  markLog();
  EXPECT_TRUE(configuration->shouldUpdateJavaLauncher());
  EXPECT_EQ("We need to extract the launcher jar, it doesn't exist!\n",
            logSinceStart());
  writeFile(launcherDir + "/launcher.jar", "jar");
  // "jh" is not the SHA-1 of the file's content, and the lines below still report it: the decision
  // compares the hash held in the settings and does not hash the file again.
  settings_->jarHash = "jh";
  markLog();
  // The document named no jar hash, so there is nothing to compare with and the existing jar is
  // treated as needing an update.
  EXPECT_TRUE(configuration->shouldUpdateJavaLauncher());
  EXPECT_EQ(
      "Launcher jar exists, but I don't know if it's up to date. It has a hash "
      "of jh\n",
      logSinceStart());
  configuration->jarSha1 = "jh";
  markLog();
  EXPECT_FALSE(configuration->shouldUpdateJavaLauncher());
  EXPECT_EQ("Launcher jar is up to date with hash jh\n", logSinceStart());
  configuration->jarSha1 = "new";
  markLog();
  EXPECT_TRUE(configuration->shouldUpdateJavaLauncher());
  EXPECT_EQ("Launcher jar is outdated, should be new but is jh\n",
            logSinceStart());
  settings_->jarHash = kHash;
  // The same digits as kHash in upper case: jar hashes, too, compare without regard to case.
  configuration->jarSha1 = "0123456789ABCDEF0123456789ABCDEF01234567";
  EXPECT_FALSE(configuration->shouldUpdateJavaLauncher());
}

// Each refusal is asserted by what the server saw and by the document not
// being read, which the same document without the refusal would be.
TEST_F(LauncherConfigurationTest, APlainHttpDocumentMayNotComeFromElsewhere) {
  const std::string outside = tessaline_test::NonLoopbackAddress();
  if (outside.empty())
    GTEST_SKIP() << "this machine has no address but loopback";
  const std::string document = R"({"osx": {"apphash": "from afar"}})";
  // Listens on the machine's outside address. The first URL is loopback and therefore acceptable,
  // so just the redirect leads away from this machine.
  testing_support::OneShotHttpServer far(document, outside);
  server_.SetRedirect("/tl-staging/launcher.json", far.url("/doc"));
  settings_->javaVersion = "jre";  // One try.
  LauncherConfiguration redirected(&platform_, *settings_, log_);
  EXPECT_FALSE(redirected.loaded);
  EXPECT_EQ("", redirected.appHash);
  // Looks at the request the far server received: the redirect was not followed at all, rather
  // than followed and its answer thrown away.
  EXPECT_EQ(std::string::npos, far.head().find("GET /doc")) << far.head();

  // The same document from this machine, through the same redirect, is read.
  testing_support::OneShotHttpServer near(document);
  server_.SetRedirect("/tl-staging/launcher.json", near.url("/doc"));
  LauncherConfiguration local(&platform_, *settings_, log_);
  EXPECT_TRUE(local.loaded);
  EXPECT_EQ("from afar", local.appHash);
}

TEST_F(LauncherConfigurationTest, TheDocumentHasASizeLimit) {
  // The padding brings the document to a little over 64 KiB; its size, not a fixed number, sets
  // the limits tried below.
  const std::string document = R"({"osx": {"apphash": "big"}, "pad": ")" +
                               std::string(64 * 1024, 'x') + "\"}";
  server_.AddFile("/tl-staging/launcher.json", document);
  // One byte under the document's size refuses it, and the exact size further down accepts it, so
  // the limit itself is still allowed.
  settings_->configMaxBytes = document.size() - 1;
  LauncherConfiguration tooBig(&platform_, *settings_, log_);
  EXPECT_FALSE(tooBig.loaded);
  EXPECT_EQ("", tooBig.appHash);

  settings_->configMaxBytes = document.size();
  LauncherConfiguration fits(&platform_, *settings_, log_);
  EXPECT_TRUE(fits.loaded);
  EXPECT_EQ("big", fits.appHash);
  // The limit the product keeps.
  std::vector<std::string> args = args_;
  // 4 << 20 is 4194304 bytes, the value a freshly built Settings starts with.
  EXPECT_EQ(4ull << 20, Settings(&platform_, args).configMaxBytes);
}

TEST_F(LauncherConfigurationTest, TheDocumentHasADeadlineOverAllTries) {
  // Headers and a part of the body, then nothing: only the deadline, not the
  // 30-second idle time-out of each of the three tries, ends the wait.
  server_.AddFile("/tl-staging/launcher.json",
                  R"({"osx": {"apphash": "late"}})");
  server_.SetStallInBody("/tl-staging/launcher.json", 5,
                         tessaline_test::ContentServer::kForever);
  // One second keeps the test short. No runtime version is set, so three tries would be allowed
  // and the deadline has to cut across them.
  settings_->configDeadlineMs = 1000;
  const auto start = std::chrono::steady_clock::now();
  LauncherConfiguration stalled(&platform_, *settings_, log_);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(stalled.loaded);
  // The lower bound shows that the loader really waited for the deadline, with 100 ms of slack for
  // timing. The upper bound leaves room for a slow machine and is still far below a single
  // 30-second idle time-out.
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(5));
  // Lets go of the answer that is being held back with kForever.
  server_.ReleaseAll();
  std::vector<std::string> args = args_;
  EXPECT_EQ(60000u, Settings(&platform_, args).configDeadlineMs);
}

TEST_F(LauncherConfigurationTest, CanRunWithoutConfig) {
  auto configuration = parsed("{}");
  // A runtime version is needed in both modes. The jar hash counts only in jar mode: "jre" with an
  // empty hash can run as a library but not as a jar, and a jar hash without a runtime does not
  // help.
  const struct {
    std::string javaVersion;
    bool jar;
    std::string jarHash;
    bool canRun;
  } kCases[] = {
      {"", false, "", false},   {"jre", false, "", true},
      {"jre", true, "", false}, {"jre", true, "jh", true},
      {"", true, "jh", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.javaVersion + (c.jar ? " jar " : " library ") + c.jarHash);
    settings_->javaVersion = c.javaVersion;
    settings_->jarHash = c.jarHash;
    platform_.jar = c.jar;
    markLog();
    EXPECT_EQ(c.canRun, configuration->canRunWithoutConfig());
    // The question is answered silently, so asking it leaves no trace in the log.
    EXPECT_EQ("", logSinceStart());
  }
}

}  // namespace
