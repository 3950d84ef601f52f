/*
 * Checks the static helpers of the application class and the parts of the browser-process
 * application that need no window. Command lines are built in memory, a recording registrar takes
 * the place of CEF's, and the file tests work in temporary directories. OnContextInitialized is
 * not called here, so these tests create no client handler.
 */
#include "shared/ui/LauncherApp.h"

#include <fstream>

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include "shared/ui/LauncherAppBrowser.h"
#include "test_support/scoped_temp_dir.h"

namespace fs = boost::filesystem;

namespace {

TEST(LauncherAppTest, ProcessTypeFromTheTypeSwitch) {
  // The rows pin down that the value is compared with its case, that another switch's value does
  // not count, and that a "type" switch without a value is still present: "--type" gives
  // OtherProcess, not BrowserProcess.
  struct Case {
    std::vector<const char*> argv;
    int expected;
  } cases[] = {
      {{"helper"}, LauncherApp::BrowserProcess},
      {{"helper", "--other=renderer"}, LauncherApp::BrowserProcess},
      {{"helper", "--type=renderer"}, LauncherApp::RendererProcess},
      {{"helper", "--type=gpu-process"}, LauncherApp::OtherProcess},
      {{"helper", "--type=Renderer"}, LauncherApp::OtherProcess},
      {{"helper", "--type="}, LauncherApp::OtherProcess},
      {{"helper", "--type"}, LauncherApp::OtherProcess},
  };
  for (const Case& c : cases) {
    // The last argument names the failing row; for the first row that is the program name.
    SCOPED_TRACE(c.argv.back());
    CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
    commandLine->InitFromArgv(static_cast<int>(c.argv.size()), c.argv.data());
    EXPECT_EQ(LauncherApp::GetProcessType(commandLine), c.expected);
  }
}

TEST(LauncherAppTest, LogLocationReplacesOnlyARegularFile) {
  tessaline_test::ScopedTempDir dir("launcher_app");
  const fs::path log = dir.path() / "launcher_log.txt";

  // Nothing there yet.
  EXPECT_EQ(LauncherApp::GetLogLocation(dir.path()), log);
  // The call only names the place; it creates no file.
  EXPECT_FALSE(fs::exists(log));

  // The last run's log is removed.
  std::ofstream(log.string()) << "last run\n";
  EXPECT_EQ(LauncherApp::GetLogLocation(dir.path()), log);
  EXPECT_FALSE(fs::exists(log));

  // A directory of that name is left alone, contents and all.
  fs::create_directory(log);
  std::ofstream((log / "keep").string()) << "x";
  EXPECT_EQ(LauncherApp::GetLogLocation(dir.path()), log);
  EXPECT_TRUE(fs::exists(log / "keep"));

  // A missing directory gives the joined path and no failure.
  EXPECT_EQ(LauncherApp::GetLogLocation(dir.path() / "missing"),
            dir.path() / "missing" / "launcher_log.txt");
  // A relative directory stays relative.
  EXPECT_EQ(LauncherApp::GetLogLocation("work"),
            fs::path("work") / "launcher_log.txt");
}

// Writes each registration down as the scheme name and three digits, in the order standard, local,
// display-isolated.
class RecordingRegistrar : public CefSchemeRegistrar {
 public:
  bool AddCustomScheme(const CefString& scheme_name,
                       bool is_standard,
                       bool is_local,
                       bool is_display_isolated) override {
    calls.push_back(scheme_name.ToString() + " " + std::to_string(is_standard) +
                    std::to_string(is_local) +
                    std::to_string(is_display_isolated));
    return true;
  }
  std::vector<std::string> calls;

 private:
  IMPLEMENT_REFCOUNTING(RecordingRegistrar);
};

TEST(LauncherAppTest, BrowserApplicationRegistersTheSchemeAndMarksChildren) {
  CefRefPtr<LauncherAppBrowser> app(
      new LauncherAppBrowser("work", boost::none, "java"));
  CefRefPtr<RecordingRegistrar> registrar(new RecordingRegistrar());
  app->OnRegisterCustomSchemes(registrar.get());
  // "100" reads standard 1, local 0, display-isolated 0. Comparing the whole vector also shows
  // that exactly one scheme was registered.
  EXPECT_EQ(registrar->calls, std::vector<std::string>{"orvanti 100"});

  EXPECT_EQ(app->GetBrowserProcessHandler().get(),
            static_cast<CefBrowserProcessHandler*>(app.get()));
  // Renderer hooks are left at CefApp's default, a null handler.
  EXPECT_FALSE(app->GetRenderProcessHandler());

  CefRefPtr<CefCommandLine> commandLine = CefCommandLine::CreateCommandLine();
  // A "type" switch is there beforehand, so the checks show that the new switch is added without
  // disturbing it.
  const char* argv[] = {"helper", "--type=renderer"};
  commandLine->InitFromArgv(2, argv);
  app->OnBeforeChildProcessLaunch(commandLine);
  EXPECT_TRUE(commandLine->HasSwitch("launcherui"));
  EXPECT_EQ(commandLine->GetSwitchValue("launcherui").ToString(), "");
  EXPECT_EQ(commandLine->GetSwitchValue("type").ToString(), "renderer");
}

TEST(LauncherAppTest, CanonicalFormOrThePathAsGiven) {
  tessaline_test::ScopedTempDir dir("launcher_app");
  fs::create_directories(dir.path() / "a" / "b");
  // The temporary directory may itself lie behind a link, so expected paths are built from its
  // canonical form.
  const fs::path real = fs::canonical(dir.path());
  // From a/b, ".." leads back to a and "." stays there.
  EXPECT_EQ(Canoncical(dir.path() / "a" / "b" / ".." / "."), real / "a");
  EXPECT_EQ(Canoncical("."), fs::canonical(fs::current_path()));
  EXPECT_TRUE(Canoncical(".").is_absolute());
  fs::create_directory_symlink(real / "a", dir.path() / "link");
  // The link is replaced by its target in the middle of the path: link/b becomes a/b.
  EXPECT_EQ(Canoncical(dir.path() / "link" / "b"), real / "a" / "b");
  // What does not exist comes back unchanged.
  EXPECT_EQ(Canoncical(dir.path() / "missing" / ".."),
            dir.path() / "missing" / "..");
  // A path that can't be resolved isn't made absolute either.
  EXPECT_EQ(Canoncical("relative/missing"), fs::path("relative/missing"));
}

}  // namespace
