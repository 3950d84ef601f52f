// The clipboard and application visibility as the launcher reaches them.

#include <gtk/gtk.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/Pasteboard.h"
#include "osx/io/OSXSystemUtils.h"

namespace {

// Initialises GTK once before the tests run and lets them drain its event queue, so that a
// window's state is checked after pending events were handled.
class OSXSystemUtilsDisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  static void Flush() {
    // FALSE keeps an iteration from blocking when the queue has just run empty.
    while (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
  }
};

TEST_F(OSXSystemUtilsDisplayTest, ClipboardReceivesTheTextAsUtf8) {
  const struct {
    std::u16string text;
    std::string utf8;
  } kCases[] = {
      {u"copy me", "copy me"},
      {u"\u00e9t\u00e9 \U0001F3AE", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xAE"},
      {u"", ""},  // Empty text: an empty string, not a refusal.
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_TRUE(SetClipboardText(CefString(c.text)));
    boost::optional<std::string> read =
        foundation::Pasteboard::generalPasteboard().string();
    // A missing value ends the test here, because the next line dereferences the optional.
    ASSERT_TRUE(read);
    EXPECT_EQ(c.utf8, *read);
  }
}

TEST_F(OSXSystemUtilsDisplayTest, HideAndShowTheApplicationsWindows) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(window);
  Flush();
  HideApplication();
  Flush();
  EXPECT_FALSE(gtk_widget_get_visible(window));
  ShowApplication();
  Flush();
  EXPECT_TRUE(gtk_widget_get_visible(window));
  // GTK holds its own reference to a top-level window, so it goes away only when destroyed
  // explicitly.
  gtk_widget_destroy(window);
}

}  // namespace
