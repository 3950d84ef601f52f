// The launcher's own pages in the real engine, their object answered by the
// host: the game's road played from the launcher page (the version offered
// by the versions server, prepared, fetched, played, its log in a log
// window), a crash while the launcher window was closed, a broken version,
// and each request the object sends.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "content_server.h"
#include "fixtures.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_dialog.h"
#include "launcher_run.h"
#include "launcher_windows.h"
#include "shared/game/GameController.h"
#include "shared/io/Analytics.h"
#include "shared/ui/ClientHandler.h"
#include "shared/ui/RunFileDialogCallback.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace launcher_test {
namespace {

constexpr char kVersionPath[] =
    "/Tessaline.Download/versions/fixture-1.0/fixture-1.0.json";

// A launcher run whose pages find the fixture version on a content server
// that the child starts before the launcher (the page asks for the list of
// versions as soon as it loads). The server's base URL is every server
// setting, and loopback the pages' cross-origin domain.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = temp.path();
    run.workDir = (root / "work").string();
    fs::create_directories(run.workDir);
    run.before = [this]() { StartServer(); };
  }
  void TearDown() override {
    // A game still waiting on a gate (its test failed first) reads an end
    // of file and ends, rather than outliving the test.
    for (const std::string& gate : gates) {
      const int fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0)
        close(fd);
    }
  }

  // A FIFO from which the game reads its last arguments (--control): it
  // waits there until the test writes them.
  std::string MakeGate() {
    std::string gate =
        (root / ("gate" + std::to_string(gates.size()))).string();
    EXPECT_EQ(mkfifo(gate.c_str(), 0600), 0);
    gates.push_back(gate);
    return gate;
  }

  // Hands the game waiting on `gate` the arguments `lines` (one a line);
  // false when no game waits there.
  static bool OpenGate(const std::string& gate, const std::string& lines) {
    const int fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
      return false;
    const bool written = write(fd, lines.data(), lines.size()) ==
                         static_cast<ssize_t>(lines.size());
    close(fd);
    return written;
  }

  // Child: serves the fixtures, the list of versions and the version's
  // description (as `editVersion` leaves it), and writes the preferences.
  void StartServer() {
    server = std::make_unique<tessaline_test::ContentServer>(
        tessaline_fixtures::kServerRoot);
    ASSERT_TRUE(server->Start());
    const std::string base = server->BaseUrl();
    tessaline_fixtures::PointSettingsAt(base);
    for (const char* variable :
         {"TESSALINE_META_URL", "TESSALINE_ANALYTICS_URL"}) {
      setenv(variable, base.c_str(), 1);
    }
    for (const char* variable :
         {"TESSALINE_MAKER_DOMAIN", "TESSALINE_GAME_DOMAIN",
          "TESSALINE_ANALYTICS_DOMAIN"}) {
      setenv(variable, "127.0.0.1", 1);
    }
    CefRefPtr<CefValue> version =
        CefParseJSON(tessaline_fixtures::VersionJson(base), JSON_PARSER_RFC);
    ASSERT_TRUE(version);
    if (editVersion)
      editVersion(version->GetDictionary());
    server->AddFile(kVersionPath, JsonOf(version), "application/json");
    server->AddFile("/tl/versions.json",
                    "{\"latest\": \"fixture-1.0\", \"versions\": [{\"id\": "
                    "\"fixture-1.0\", \"url\": " +
                        Quoted(base + kVersionPath) + "}]}",
                    "application/json");
    analyticsPath = "/tenants/tessalineprod/routes/java/";
    std::ofstream(run.workDir + "/launcher_profiles.json") << preferences;
  }

  // Preferences with the fixture's Java and the given further members.
  static std::string Preferences(const std::string& members) {
    return "{\"javaDir\": " + Quoted(tessaline_fixtures::kJava) +
           ", \"javaArgs\": \"-Xmx128m\"" +
           (members.empty() ? "" : ", " + members) + "}";
  }

  tessaline_test::ScopedTempDir temp{"launcher_page"};
  std::unique_ptr<tessaline_test::ContentServer> server;
  fs::path root;
  LauncherRun run;
  std::string preferences = Preferences("");
  std::function<void(CefRefPtr<CefDictionaryValue>)> editVersion;
  std::string analyticsPath;
  std::vector<std::string> gates;
};

// The launcher page's state, as its body names it.
std::string StateOf(CefRefPtr<CefBrowser> page) {
  std::string state;
  cef_test::RunJavaScript(page, "document.body.getAttribute('data-state')",
                          &state, kWaitMs);
  return state;
}

// Waits until the page's state is `state`; an end that is not it ends the
// wait early.
bool WaitForState(CefRefPtr<CefBrowser> page,
                  const std::string& state,
                  int timeout_ms = 60000) {
  const std::string wanted = "\"" + state + "\"";
  return cef_test::WaitUntil(
             [&]() {
               const std::string now = StateOf(page);
               return now == wanted || now == "\"failed\"" ||
                      now == "\"crashed\"" || now == "\"finished\"";
             },
             timeout_ms) &&
         StateOf(page) == wanted;
}

// Waits until `script` evaluates to `value` (as JSON) in the page.
bool WaitForValue(CefRefPtr<CefBrowser> page,
                  const std::string& script,
                  const std::string& value,
                  int timeout_ms = kWaitMs) {
  return cef_test::WaitUntil(
      [&]() {
        std::string result;
        return cef_test::RunJavaScript(page, script, &result, kWaitMs) &&
               result == value;
      },
      timeout_ms);
}

// The wait for a page that works through thousands of rows on a loaded
// machine.
constexpr int kLongWaitMs = 120000;

CefRefPtr<CefBrowser> LogWindow() {
  for (const cef_test::WindowState& window : cef_test::ListWindows()) {
    if (window.url.find("orvanti://launcher/log.html") == 0)
      return window.browser;
  }
  return nullptr;
}

const char kHistory[] =
    "Array.from(document.querySelectorAll('#history li'))"
    ".map(function (li) { return li.getAttribute('data-state'); }).join()";

// The page plays the version it was offered, with the preferences' game
// arguments, and opens the log window as the game starts; the rows arrive
// there as the game prints them. The game waits on a FIFO after its first
// rows, so that it is still running when the log window registers.
TEST_F(PageTest, TheLauncherPagePlaysTheOfferedVersionToItsEnd) {
  const std::string gate = MakeGate();
  preferences = Preferences(
      "\"autoPlay\": true, \"openLogWindow\": true, \"gameArguments\": "
      "[\"--say\", \"hello from the page\", \"--control\", " +
      Quoted(gate) + "]");
  run.drive = [&]() {
    CefRefPtr<CefBrowser> launcher = FindLauncherWindow();
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(WaitForState(launcher, "playing")) << StateOf(launcher);

    // The log window the page opened shows the game's rows.
    ASSERT_TRUE(cef_test::WaitUntil([]() { return !!LogWindow(); }, kWaitMs));
    CefRefPtr<CefBrowser> log = LogWindow();
    EXPECT_EQ(WindowStateOf(log).url,
              "orvanti://launcher/log.html#/log?token=0");
    EXPECT_TRUE(
        WaitForValue(log,
                     "document.getElementById('lines').innerText.indexOf("
                     "'hello from the page') >= 0",
                     "true"));
    // The game goes on: it reads its last switches from the gate.
    ASSERT_TRUE(OpenGate(gate, "--say\nthe last row\n"));

    ASSERT_TRUE(WaitForState(launcher, "finished"))
        << StateOf(launcher) << " "
        << EvaluateIn(launcher, "document.getElementById('errors').innerText");
    EXPECT_EQ(EvaluateIn(launcher, kHistory),
              "\"preparing,ready,starting,downloading,extracting,playing,"
              "finished\"");
    EXPECT_NE(EvaluateIn(launcher,
                         "document.getElementById('history')"
                         ".children[1].textContent")
                  .find("to fetch of"),
              std::string::npos);
    // Progress counts the whole start (files, then natives to unpack), so
    // its line must not read as the size of the file it names.
    EXPECT_TRUE(std::regex_match(
        EvaluateIn(launcher,
                   "document.getElementById('history')"
                   ".children[3].textContent"),
        std::regex("\"downloading: [0-9.]+ (B|KiB|MiB) of [0-9.]+ (B|KiB|MiB) "
                   "to fetch and unpack, now [^ ]+\"")))
        << EvaluateIn(launcher, "document.getElementById('history').innerText");
    EXPECT_EQ(WindowStateOf(launcher).window_title,
              "Tessaline Launcher - finished");
    EXPECT_TRUE(
        WaitForValue(launcher,
                     "Array.from(document.querySelectorAll('#versions li'))"
                     ".map(function (li) { return li.textContent; }).join()",
                     "\"fixture-1.0\""));
    EXPECT_TRUE(
        WaitForValue(log,
                     "document.getElementById('lines').innerText.indexOf("
                     "'the last row') >= 0",
                     "true"));
    const std::string rows =
        EvaluateIn(log, "document.getElementById('lines').innerText");
    EXPECT_NE(rows.find(tessaline_fixtures::kGameBanner), std::string::npos);
    EXPECT_NE(rows.find(tessaline_fixtures::kGameGreeting), std::string::npos);
    EXPECT_NE(WindowStateOf(log).window_title.find("Tessaline Log - "),
              std::string::npos);

    // Play stored the version among the page's preferences.
    const std::string stored =
        ReadFile(run.workDir + "/launcher_profiles.json");
    EXPECT_NE(stored.find("\"version\": \"fixture-1.0\""), std::string::npos)
        << stored;
    EXPECT_NE(stored.find("\"autoPlay\": true"), std::string::npos) << stored;
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// A chatty game: every row reaches the log window, which keeps the newest
// 5000 in its table and counts them all. The wait is for the window's own
// count, which costs the page nothing to read: on a loaded machine the page
// takes its time, and a look at thousands of rows for every poll would slow
// it further. (The checks read textContent: the rendered text of thousands
// of rows would cost a layout for every look.)
TEST_F(PageTest, TheLogWindowKeepsUpWithAChattyGame) {
  const std::string gate = MakeGate();
  preferences = Preferences(
      "\"autoPlay\": true, \"openLogWindow\": true, \"gameArguments\": "
      "[\"--control\", " +
      Quoted(gate) + "]");
  run.drive = [&]() {
    CefRefPtr<CefBrowser> launcher = FindLauncherWindow();
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(WaitForState(launcher, "playing")) << StateOf(launcher);
    ASSERT_TRUE(cef_test::WaitUntil([]() { return !!LogWindow(); }, kWaitMs));
    CefRefPtr<CefBrowser> log = LogWindow();
    ASSERT_TRUE(
        WaitForValue(log,
                     "document.getElementById('lines').textContent.indexOf("
                     "'Fixture game starting') >= 0",
                     "true"));
    ASSERT_TRUE(OpenGate(gate, "--lines\n12000\n"));
    ASSERT_TRUE(WaitForState(launcher, "finished")) << StateOf(launcher);
    // The two banner rows, 12000 filler rows, and the launcher's rows about
    // the download, the start and the end come before or after them.
    EXPECT_TRUE(WaitForValue(
        log, "Number(document.body.getAttribute('data-rows')) >= 12002", "true",
        kLongWaitMs))
        << EvaluateIn(log, "document.body.getAttribute('data-rows')");
    EXPECT_EQ(EvaluateIn(log,
                         "document.getElementById('lines').textContent.indexOf("
                         "'filler line 12000') >= 0"),
              "true");
    // Once the rows stop, the table holds the newest 5000 (while they come
    // faster than it draws them, it may skip some, and says so).
    EXPECT_TRUE(WaitForValue(
        log, "document.getElementById('lines').rows.length", "5000"))
        << EvaluateIn(log, "document.getElementById('lines').rows.length");
    EXPECT_EQ(EvaluateIn(log,
                         "document.getElementById('lines').textContent.indexOf("
                         "'not drawn') >= 0"),
              "false");
    // None was dropped on the way: the page took every row in time.
    EXPECT_EQ(EvaluateIn(log,
                         "document.getElementById('lines').textContent.indexOf("
                         "'were dropped') >= 0"),
              "false");
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// The launcher window closes while the instance is ready; the game, started
// from the log window, crashes; the launcher window comes back and its page
// fetches and shows the report, after which the launcher can quit.
TEST_F(PageTest, ACrashWhileTheLauncherWasClosedIsShownByTheNextWindow) {
  const std::string report = (root / "crash-reports" / "crash.txt").string();
  preferences = Preferences("\"gameArguments\": [\"--crash\", " +
                            Quoted(report) + ", \"--exit\", \"1\"]");
  run.drive = [&]() {
    CefRefPtr<CefBrowser> launcher = FindLauncherWindow();
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(WaitForValue(
        launcher, "document.getElementById('prepare').disabled", "false"));
    EvaluateIn(launcher, "document.getElementById('prepare').click(); 0");
    ASSERT_TRUE(WaitForState(launcher, "ready")) << StateOf(launcher);
    EvaluateIn(launcher, "document.getElementById('open-log').click(); 0");
    ASSERT_TRUE(cef_test::WaitUntil([]() { return !!LogWindow(); }, kWaitMs));
    CefRefPtr<CefBrowser> log = LogWindow();
    WaitForDocument(log);

    cef_test::CloseWindowAsUser(launcher);
    ASSERT_TRUE(
        cef_test::WaitUntil([]() { return !FindLauncherWindow(); }, kWaitMs));
    EvaluateIn(log, "ZOZevazuze.startGame(0); 0");
    ASSERT_TRUE(
        cef_test::WaitUntil([]() { return !!FindLauncherWindow(); }, 60000))
        << "the crash brings the launcher window back";
    CefRefPtr<CefBrowser> next = FindLauncherWindow();
    EXPECT_TRUE(WaitForValue(next, "document.getElementById('crashes').hidden",
                             "false"));
    const std::string shown =
        EvaluateIn(next, "document.getElementById('crash-list').innerText");
    EXPECT_NE(shown.find("fixture-1.0 (instance 0): " + report),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Requested by --crash"), std::string::npos) << shown;
    EXPECT_TRUE(cef_test::WaitUntil(
        []() {
          return ClientHandler::GetInstance()->GetGameController()->CanClose();
        },
        kWaitMs))
        << "the page fetched the report";
    EXPECT_TRUE(
        WaitForValue(log,
                     "document.getElementById('lines').innerText.indexOf("
                     "'Game crashed!') >= 0",
                     "true"));
    CloseEveryWindow();
  };
  run.after = ExpectShutDown(run.workDir);
  RunLauncherInChild(run);
}

// Preferences the page cannot use are never overwritten by its defaults: a
// file that holds no JSON object stays as it is through a play until the
// player chooses to replace it, and after a read error nothing is written
// at all; the page says so in both cases.
TEST_F(PageTest, PreferencesThePageCannotReadAreNotOverwritten) {
  const std::string file = run.workDir + "/launcher_profiles.json";
  struct Case {
    const char* name;
    const char* text;  // null: a FIFO, which cannot be read
    const char* said;
  } cases[] = {
      {"not JSON", "{\"javaDir\": oops", "kept as it is"},
      {"JSON but no object", "[1, 2]", "kept as it is"},
      {"a read error", nullptr, "could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run.before = [&]() {
      StartServer();
      fs::remove(file);
      if (c.text)
        std::ofstream(file) << c.text;
      else
        ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    };
    run.drive = [&]() {
      CefRefPtr<CefBrowser> launcher = FindLauncherWindow();
      ASSERT_TRUE(launcher);
      ASSERT_TRUE(WaitForValue(
          launcher, "document.getElementById('prefs-notice').hidden", "false"));
      EXPECT_NE(EvaluateIn(launcher,
                           "document.getElementById('prefs-problem').innerText")
                    .find(c.said),
                std::string::npos);
      ASSERT_TRUE(WaitForValue(
          launcher, "document.getElementById('prepare').disabled", "false"));
      EvaluateIn(launcher, "document.getElementById('prepare').click(); 0");
      ASSERT_TRUE(WaitForState(launcher, "ready")) << StateOf(launcher);
      EvaluateIn(launcher, "document.getElementById('play').click(); 0");
      // Whatever the game does: the host has handled the page's write, if it
      // made one, before its start request.
      WaitForState(launcher, "finished");
      if (c.text) {
        EXPECT_EQ(ReadFile(file), c.text);
        EXPECT_EQ(EvaluateIn(launcher,
                             "document.getElementById('prefs-replace').hidden"),
                  "false");
        // The player's choice replaces the file with the page's settings.
        EvaluateIn(launcher,
                   "document.getElementById('prefs-replace').click(); 0");
        EXPECT_TRUE(cef_test::WaitUntil(
            [&]() {
              return ReadFile(file).find("\"version\": \"fixture-1.0\"") !=
                     std::string::npos;
            },
            kWaitMs))
            << ReadFile(file);
      } else {
        struct stat status;
        EXPECT_EQ(lstat(file.c_str(), &status), 0);
        EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "nothing was written";
        EXPECT_EQ(EvaluateIn(launcher,
                             "document.getElementById('prefs-replace').hidden"),
                  "true");
      }
      CloseEveryWindow();
    };
    run.after = ExpectShutDown(run.workDir);
    RunLauncherInChild(run);
  }
}

// A version whose libraries are broken: one "failed", each error's text on
// the page in list order, no instance.
TEST_F(PageTest, ABrokenVersionShowsEachErrorOnThePage) {
  preferences = Preferences("\"autoPlay\": true");
  editVersion = [](CefRefPtr<CefDictionaryValue> version) {
    CefRefPtr<CefListValue> libraries = version->GetList("libraries");
    libraries->GetDictionary(0)->SetInt("classifier", 5);
    libraries->SetString(2, "tessaline.fixture:natives:1.0");
  };
  run.drive = [&]() {
    CefRefPtr<CefBrowser> launcher = FindLauncherWindow();
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(WaitForState(launcher, "failed")) << StateOf(launcher);
    EXPECT_EQ(EvaluateIn(launcher, kHistory), "\"preparing,failed\"");
    EXPECT_EQ(
        EvaluateIn(launcher,
                   "Array.from(document.querySelectorAll('#errors li'))"
                   ".map(function (li) { return li.textContent; }).join('|')"),
        "\"corrupt_version - Invalid type for libraries[*].classifier (should "
        "be string)|corrupt_version - Invalid type for libraries[*] (should "
        "be object)\"");
    EXPECT_TRUE(ClientHandler::GetInstance()->GetGameController()->CanClose());
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

// Records what the object's callbacks receive: `__done('key')` is a callback
// that stores its arguments under the key.
const char kRecorder[] =
    "window.__r = {};"
    "window.__done = function (key) { return function () {"
    "  window.__r[key] = Array.prototype.slice.call(arguments); }; };"
    "0";

// Calls `call` (JavaScript using __done('key')) in the page and returns what
// the callback of `key` received, as JSON.
std::string CallAndWait(CefRefPtr<CefBrowser> page,
                        const std::string& call,
                        const std::string& key) {
  EvaluateIn(page, call + "; 0");
  const std::string read = "JSON.stringify(window.__r['" + key + "'] || null)";
  std::string result = "\"null\"";
  cef_test::WaitUntil(
      [&]() {
        return cef_test::RunJavaScript(page, read, &result, kWaitMs) &&
               result != "\"null\"";
      },
      kWaitMs);
  CefRefPtr<CefValue> text = CefParseJSON(result, JSON_PARSER_RFC);
  return text && text->GetType() == VTYPE_STRING ? text->GetString().ToString()
                                                 : result;
}

TEST_F(PageTest, EveryRequestOfTheObjectIsAnswered) {
  run.lockDir = run.workDir;
  const std::string small = (root / "small.txt").string();
  const std::string empty = (root / "empty.txt").string();
  const std::string big = (root / "big.bin").string();
  std::ofstream(small) << "hello";
  std::ofstream(empty).flush();
  std::ofstream(big).flush();
  ASSERT_EQ(truncate(big.c_str(), RunFileDialogCallback::MAX_READ_SIZE + 1), 0);
  run.drive = [&]() {
    CefRefPtr<CefBrowser> page = FindLauncherWindow();
    ASSERT_TRUE(page);
    WaitForDocument(page);
    EvaluateIn(page, kRecorder);
    server->AddFile(
        analyticsPath + ClientHandler::GetInstance()->GetAnalytics()->uuid, "",
        "text/plain");

    // Preferences: what is written is read back, byte for byte.
    EvaluateIn(page, "ZOZevazuze.writePreferences('{\"a\": \"Grüße\"}'); 0");
    EXPECT_EQ(CallAndWait(page, "ZOZevazuze.readPreferences(__done('p'))", "p"),
              "[\"\",\"{\\\"a\\\": \\\"Grüße\\\"}\"]");
    EXPECT_EQ(ReadFile(run.workDir + "/launcher_profiles.json"),
              "{\"a\": \"Grüße\"}");

    // System and file information.
    const std::string info =
        CallAndWait(page, "ZOZevazuze.getSystemInfo(__done('s'))", "s");
    EXPECT_NE(info.find("\"name\":\"osx\""), std::string::npos) << info;
    EXPECT_NE(info.find("\"metaUrl\":" + Quoted(server->BaseUrl() + "/tl")),
              std::string::npos)
        << info;
    EXPECT_EQ(
        CallAndWait(page,
                    "ZOZevazuze.getFileInfo(" +
                        Quoted(run.workDir + "/saves/a") + ", __done('f'))",
                    "f"),
        "[{\"locked\":false,\"path\":\"saves/a\",\"type\":\"none\"}]");

    // Usage events reach the loopback endpoint; an unknown one fails.
    EXPECT_EQ(CallAndWait(page,
                          "ZOZevazuze.logEvent('press_play', {from: 'page'},"
                          " __done('ok'), __done('no'))",
                          "ok"),
              "[]");
    EXPECT_EQ(CallAndWait(page,
                          "ZOZevazuze.logEvent('no_such_event', {},"
                          " __done('ok2'), __done('no2'))",
                          "no2"),
              "[]");
    EXPECT_EQ(
        server->RequestCount(
            analyticsPath + ClientHandler::GetInstance()->GetAnalytics()->uuid),
        1);

    // Extraction: below the working directory, not outside it.
    EXPECT_EQ(
        CallAndWait(page,
                    "ZOZevazuze.extractFile('launcher.html', " +
                        Quoted(run.workDir + "/copy.html") + ", __done('x'))",
                    "x"),
        "[null]");
    EXPECT_EQ(
        ReadFile(run.workDir + "/copy.html"),
        ReadFile(std::string(TESSALINE_UI_SOURCE_DIR) + "/launcher.html"));
    const std::string refused = CallAndWait(
        page,
        "ZOZevazuze.extractFile('launcher.html', " +
            Quoted((root / "outside.html").string()) + ", __done('y'))",
        "y");
    EXPECT_NE(refused.find("\"error\":\"cant_access_file\""), std::string::npos)
        << refused;
    EXPECT_FALSE(fs::exists(root / "outside.html"));

    // File dialogs: a cancel, several files in order, and contents.
    cef_test::CancelNextFileDialog();
    EXPECT_EQ(CallAndWait(page,
                          "ZOZevazuze.openFileDialog({onSuccess: __done('d1'),"
                          " onCancelled: __done('c1')})",
                          "c1"),
              "[]");
    cef_test::AnswerNextFileDialog({"/c/3", "/a/1", "/b/2"}, 1);
    EXPECT_EQ(CallAndWait(page,
                          "ZOZevazuze.openFileDialog({mode: "
                          "'open_multiple_files', filters: ['A', 'B'],"
                          " selectedFilter: 1, onSuccess: __done('d2')})",
                          "d2"),
              "[[\"/c/3\",\"/a/1\",\"/b/2\"],1]");
    struct Read {
      std::string path;
      std::string key;
      std::string result;
    } reads[] = {
        {small, "d3", "[" + Quoted(small) + ",\"aGVsbG8=\",0]"},
        {empty, "d4", "[" + Quoted(empty) + ",\"\",0]"},
        {big, "c5", "[]"},
    };
    for (const Read& read : reads) {
      SCOPED_TRACE(read.path);
      cef_test::AnswerNextFileDialog({read.path}, 0);
      const std::string done = read.key[0] == 'd' ? read.key : "unused";
      const std::string cancelled = read.key[0] == 'c' ? read.key : "unused";
      EXPECT_EQ(CallAndWait(page,
                            "ZOZevazuze.openFileDialog({mode: 'read_file',"
                            " onSuccess: __done('" +
                                done + "'), onCancelled: __done('" + cancelled +
                                "')})",
                            read.key),
                read.result);
    }
    CloseEveryWindow();
  };
  run.after = [](int result) { EXPECT_EQ(result, 0); };
  RunLauncherInChild(run);
}

}  // namespace
}  // namespace launcher_test
