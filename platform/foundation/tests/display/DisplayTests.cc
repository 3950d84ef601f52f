// Pasteboard and activation policy against a real X display (run under
// xvfb-run).

#include <gtk/gtk.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/Application.h"
#include "foundation/Pasteboard.h"

namespace {

class DisplayTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }

  // Lets GTK handle the requests that showing and hiding queued.
  static void Flush() {
    while (gtk_events_pending())
      gtk_main_iteration_do(FALSE);
  }
};

TEST_F(DisplayTest, PasteboardHoldsTheLastText) {
  foundation::Pasteboard& pasteboard =
      foundation::Pasteboard::generalPasteboard();
  const std::string kTexts[] = {
      "token 1234",
      "gr\xC3\xBC\xC3\x9F"
      "e \xF0\x9F\x8E\xAE",  // Non-ASCII and a character outside the BMP.
      "line one\nline two",
      "",  // Empty text leaves an empty string.
  };
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(pasteboard.setString(text));
    boost::optional<std::string> read = pasteboard.string();
    ASSERT_TRUE(read);
    EXPECT_EQ(text, *read);
  }
}

TEST_F(DisplayTest, ProhibitedHidesWindowsAndRegularShowsThemAgain) {
  GtkWidget* shown = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* kept_hidden = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(shown);
  Flush();

  foundation::Application& application =
      foundation::Application::sharedApplication();
  application.setActivationPolicy(foundation::ActivationPolicy::kProhibited);
  Flush();
  EXPECT_EQ(application.activationPolicy(),
            foundation::ActivationPolicy::kProhibited);
  EXPECT_FALSE(gtk_widget_get_visible(shown));
  EXPECT_FALSE(gtk_widget_get_visible(kept_hidden));

  // A window destroyed while hidden does not come back (nor crash).
  GtkWidget* destroyed = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_show(destroyed);
  application.setActivationPolicy(foundation::ActivationPolicy::kProhibited);
  gtk_widget_destroy(destroyed);

  application.setActivationPolicy(foundation::ActivationPolicy::kRegular);
  Flush();
  EXPECT_EQ(application.activationPolicy(),
            foundation::ActivationPolicy::kRegular);
  EXPECT_TRUE(gtk_widget_get_visible(shown));
  // Only what the policy hid is shown again.
  EXPECT_FALSE(gtk_widget_get_visible(kept_hidden));

  gtk_widget_destroy(shown);
  gtk_widget_destroy(kept_hidden);
  Flush();
}

}  // namespace
