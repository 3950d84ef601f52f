// The warning alert as a real GTK dialog on an X display (run under
// xvfb-run): a "user" presses its button from a timer.

#include <gtk/gtk.h>

#include <string>

#include <gtest/gtest.h>

#include "foundation/Alert.h"

namespace {

struct SeenDialog {
  bool found = false;
  bool modal = false;
  std::string text;
  std::string secondaryText;
  std::string button;
};

// Looks for the message dialog among the toplevel windows; once it is
// mapped, notes what it shows and presses its button.
gboolean pressButton(gpointer data) {
  SeenDialog* seen = static_cast<SeenDialog*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (!GTK_IS_MESSAGE_DIALOG(widget) || !gtk_widget_get_mapped(widget))
      continue;
    gchar* text = nullptr;
    gchar* secondary = nullptr;
    g_object_get(widget, "text", &text, "secondary-text", &secondary, nullptr);
    seen->found = true;
    seen->modal = gtk_window_get_modal(GTK_WINDOW(widget));
    seen->text = text ? text : "";
    seen->secondaryText = secondary ? secondary : "";
    g_free(text);
    g_free(secondary);
    GtkWidget* button =
        gtk_dialog_get_widget_for_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    if (button && GTK_IS_BUTTON(button) &&
        gtk_button_get_label(GTK_BUTTON(button)))
      seen->button = gtk_button_get_label(GTK_BUTTON(button));
    gtk_dialog_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    g_list_free(windows);
    return G_SOURCE_REMOVE;
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;
}

TEST(AlertDisplayTest, ShowsAModalWarningUntilTheButtonIsPressed) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  SeenDialog seen;
  guint timer = g_timeout_add(50, pressButton, &seen);
  foundation::runWarningAlert("Tessaline updater",
                              "Unable to download Tessaline.", "OK");
  if (!seen.found)
    g_source_remove(timer);
  ASSERT_TRUE(seen.found);
  EXPECT_TRUE(seen.modal);
  EXPECT_EQ("Tessaline updater", seen.text);
  EXPECT_EQ("Unable to download Tessaline.", seen.secondaryText);
  EXPECT_EQ("OK", seen.button);
}

}  // namespace
