// The bridge end to end: a launcher page in the window that RunLauncher
// opens, talking through the real renderer side to the real client handler.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <boost/filesystem/operations.hpp>

#include "content_server.h"
#include "include/cef_parser.h"
#include "include/test/cef_test_browser.h"
#include "include/test/cef_test_dialog.h"
#include "launcher_run.h"
#include "test_support/scoped_temp_dir.h"
#include "test_support/wait_until.h"

namespace {

using launcher_test::LauncherRun;

// count() drops the unit, so kDefaultWait has to be a duration in milliseconds for this to fit the
// int timeouts.
constexpr int kTimeoutMs =
    static_cast<int>(tessaline_test::kDefaultWait.count());

// Returns the script's value as JSON text, so a string comes with its quotes. A failing script is
// recorded as a test failure, and the caller goes on with whatever `result` holds.
std::string Evaluate(CefRefPtr<CefBrowser> browser, const std::string& script) {
  std::string result, error;
  EXPECT_TRUE(
      cef_test::RunJavaScript(browser, script, &result, kTimeoutMs, &error))
      << error;
  return result;
}

bool WaitForScript(CefRefPtr<CefBrowser> browser,
                   const std::string& script,
                   const std::string& expected) {
  std::string last;
  const bool met = cef_test::WaitUntil(
      [&]() {
        // Errors are not asked for here: a script that fails while the page is still loading is
        // simply tried again. `last` lives outside the lambda so that the failure message can show
        // it.
        cef_test::RunJavaScript(browser, script, &last, kTimeoutMs, nullptr);
        return last == expected;
      },
      kTimeoutMs);
  EXPECT_TRUE(met) << script << " gave " << last;
  return met;
}

TEST(BridgeHostTest, ALauncherPageReachesTheClientHandlerAndBack) {
  tessaline_test::ScopedTempDir work("bridge_host");
  LauncherRun run;
  run.workDir = work.path().string();
  run.javaExecutable = "/opt/java/bin/java";
  const std::string preferences = run.workDir + "/launcher_profiles.json";
  // The lambda captures by reference, which works because the launcher is run before this test
  // returns.
  run.drive = [&]() {
    CefRefPtr<CefBrowser> window = cef_test::ListWindows().front().browser;
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() {
          // The two type names joined show that both the bridge object and the page's own `record`
          // helper are present.
          return Evaluate(window, "typeof ZOZevazuze + typeof record") ==
                 "\"objectfunction\"";
        },
        kTimeoutMs));
    // Written by the host, then read back through it.
    Evaluate(window, "ZOZevazuze.writePreferences('{\"profiles\":{}}')");
    // The page's call does not wait for the file. Comparing the whole content keeps the poll going
    // while the file is absent or incomplete.
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() {
          std::ifstream in(preferences);
          return std::string(std::istreambuf_iterator<char>(in),
                             std::istreambuf_iterator<char>()) ==
                 "{\"profiles\":{}}";
        },
        kTimeoutMs));
    // Assigning to a frozen property throws only in strict mode, so the inner function asks for
    // it. One entry comes from the preferences and two from the system information, which makes
    // the 3 awaited below.
    Evaluate(window,
             "ZOZevazuze.readPreferences(record('preferences'));"
             "ZOZevazuze.getSystemInfo(function(info) {"
             "  calls.push(['java', info.os.javaExecutable]);"
             "  calls.push(['frozen', (function() { 'use strict';"
             "    try { info.os = 1; return 'no'; }"
             "    catch (e) { return e.name; } })()]);"
             "});");
    WaitForScript(window, "calls.length", "3");
    EXPECT_EQ(
        "\"[[\\\"preferences\\\",\\\"\\\",\\\"{\\\\\\\"profiles\\\\\\\":{}}"
        "\\\"],"
        "[\\\"java\\\",\\\"/opt/java/bin/java\\\"],"
        "[\\\"frozen\\\",\\\"TypeError\\\"]]\"",
        Evaluate(window, "recorded()"));
    cef_test::CloseWindowAsUser(window);
  };
  launcher_test::RunLauncherInChild(run);
}

// A page that navigates away with its dialog open: the next page's own
// dialog is answered as cancelled while that one is open, and the file
// chosen in it reaches no page; then the next page's dialog opens and
// answers it.
TEST(BridgeHostTest, ADialogAnswersOnlyThePageThatOpenedIt) {
  tessaline_test::ScopedTempDir work("bridge_host");
  // In a folder of their own: the chooser reads it quickly, and no file the
  // launcher writes meanwhile shows up beside them.
  const boost::filesystem::path chosen = work.path() / "chosen";
  boost::filesystem::create_directories(chosen);
  const std::string secret = (chosen / "secret.txt").string();
  const std::string mine = (chosen / "mine.txt").string();
  std::ofstream(secret) << "the first page's secret";
  std::ofstream(mine) << "the second page's file";
  LauncherRun run;
  run.workDir = work.path().string();
  run.drive = [&]() {
    CefRefPtr<CefBrowser> window = cef_test::ListWindows().front().browser;
    const int id = window->GetIdentifier();
    const std::string open =
        "ZOZevazuze.openFileDialog({mode: 'read_file', path: " +
        std::string("'") + chosen.string() +
        "/', onSuccess: record('success'), onCancelled: record('cancelled')});"
        " 0";
    ASSERT_TRUE(WaitForScript(window, "typeof record", "\"function\""));
    Evaluate(window, open);
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() { return cef_test::IsFileDialogOpen(id); }, kTimeoutMs));

    Evaluate(window, "location.href = 'launcher.html?next'; 0");
    ASSERT_TRUE(WaitForScript(window, "location.search + ' ' + typeof record",
                              "\"?next function\""));
    Evaluate(window, open);
    ASSERT_TRUE(
        WaitForScript(window, "recorded()", "\"[[\\\"cancelled\\\"]]\""));
    ASSERT_TRUE(cef_test::IsFileDialogOpen(id)) << "the first page's dialog";
    ASSERT_TRUE(cef_test::AnswerOpenFileDialog(id, {secret}));
    // A request of its own comes back after anything sent before it.
    Evaluate(window, "ZOZevazuze.getSystemInfo(record('info')); 0");
    ASSERT_TRUE(WaitForScript(window, "calls.length", "2"));
    EXPECT_EQ(
        "\"cancelled,info\"",
        Evaluate(window, "calls.map(function(c) { return c[0]; }).join()"));

    Evaluate(window, "calls = []; " + open);
    ASSERT_TRUE(cef_test::WaitUntil(
        [&]() { return cef_test::IsFileDialogOpen(id); }, kTimeoutMs));
    ASSERT_TRUE(cef_test::AnswerOpenFileDialog(id, {mine}));
    ASSERT_TRUE(WaitForScript(window, "calls.length", "1"));
    EXPECT_EQ("\"success " + mine + " " + "the second page's file\"",
              Evaluate(window,
                       "calls[0][0] + ' ' + calls[0][1] + ' ' +"
                       " atob(calls[0][2])"));
    cef_test::CloseWindowAsUser(window);
  };
  launcher_test::RunLauncherInChild(run);
}

// The launcher's documents refuse to be framed by another origin's page:
// the window, sent to a loopback page that frames one, shows that page with
// a frame whose document stopped before its scripts ran, and the host hears
// nothing of it.
TEST(BridgeHostTest, ALauncherDocumentRefusesToBeFramedByAnotherOrigin) {
  tessaline_test::ScopedTempDir work("bridge_host");
  LauncherRun run;
  // Started in the launcher's child: no thread of the test's own may run
  // across the fork.
  std::unique_ptr<tessaline_test::ContentServer> server;
  run.before = [&]() {
    server = std::make_unique<tessaline_test::ContentServer>();
    server->AddFile(
        "/overlay.html",
        "<!DOCTYPE html><title>overlay</title><script>var seen = [];"
        "window.addEventListener('message', function(e) { seen.push(e.data); "
        "});"
        "</script><iframe src='orvanti://launcher/probe.html' onload=\""
        "try { seen.push('loaded ' + frames[0].location.href); }"
        " catch (e) { seen.push('loaded, another origin'); }\"></iframe>",
        "text/html");
    ASSERT_TRUE(server->Start());
  };
  run.workDir = work.path().string();
  const std::string preferences = run.workDir + "/launcher_profiles.json";
  run.drive = [&]() {
    CefRefPtr<CefBrowser> window = cef_test::ListWindows().front().browser;
    ASSERT_TRUE(WaitForScript(window, "typeof record", "\"function\""));
    Evaluate(window,
             "location.href = '" + server->Url("/overlay.html") + "'; 0");
    // The page is complete once its frame is; the probe's message, had its
    // script run, would have come before.
    ASSERT_TRUE(
        WaitForScript(window, "location.href + ' ' + document.readyState",
                      "\"" + server->Url("/overlay.html") + " complete\""));
    EXPECT_EQ("\"[\\\"loaded about:blank\\\"]\"",
              Evaluate(window, "JSON.stringify(seen)"));
    // The probe would have tried to write the preferences.
    EXPECT_FALSE(boost::filesystem::exists(preferences));
    cef_test::CloseWindowAsUser(window);
  };
  launcher_test::RunLauncherInChild(run);
}

}  // namespace
