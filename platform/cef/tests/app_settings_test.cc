// CefSettings: a zeroed struct whose strings are owned copies.

#include <gtest/gtest.h>

#include "include/cef_app.h"

namespace {

TEST(CefSettingsTest, StartsZeroedAndCopiesItsStrings) {
  CefSettings settings;
  EXPECT_EQ(settings.size, sizeof(cef_settings_t));
  EXPECT_EQ(settings.command_line_args_disabled, 0);
  EXPECT_EQ(settings.multi_threaded_message_loop, 0);
  EXPECT_EQ(settings.log_severity, LOGSEVERITY_DEFAULT);
  EXPECT_EQ(settings.log_file.length, 0u);

  CefString(&settings.log_file) = "launcher_log.txt";
  settings.log_severity = LOGSEVERITY_INFO;
  CefSettings copy(settings);
  CefString(&settings.log_file) = "changed.txt";
  EXPECT_EQ(CefString(&copy.log_file).ToString(), "launcher_log.txt");
  EXPECT_EQ(copy.log_severity, LOGSEVERITY_INFO);
  EXPECT_NE(copy.log_file.str, settings.log_file.str);

  copy = settings;
  EXPECT_EQ(CefString(&copy.log_file).ToString(), "changed.txt");
  CefSettings& same = copy;
  copy = same;  // self-assignment keeps the text
  EXPECT_EQ(CefString(&copy.log_file).ToString(), "changed.txt");
}

TEST(CefSettingsTest, BrowserSettingsAndWindowInfoStartEmpty) {
  CefBrowserSettings browser;
  EXPECT_EQ(browser.size, sizeof(cef_browser_settings_t));
  EXPECT_EQ(browser.javascript, STATE_DEFAULT);
  CefWindowInfo window;
  EXPECT_EQ(window.width, 0);
  EXPECT_EQ(window.parent_window, nullptr);
}

// The two calls differ in the --type argument. Without it, -1 tells the caller to carry on as the
// browser process; with it, the result is 1, an exit code for the process to end with.
TEST(CefExecuteProcessTest, BrowserProcessGoesOnAndSubProcessesAreRefused) {
  char program[] = "launcher";
  char renderer[] = "--type=renderer";
  // argv ends with a null pointer that argc does not count.
  char* browser_argv[] = {program, nullptr};
  char* renderer_argv[] = {program, renderer, nullptr};
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(1, browser_argv), nullptr, nullptr),
            -1);
  EXPECT_EQ(CefExecuteProcess(CefMainArgs(2, renderer_argv), nullptr, nullptr),
            1);
}

}  // namespace
