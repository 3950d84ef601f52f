/*
 * Shows a modal warning and returns once the user has answered it, or writes one line to stderr
 * when no window can be opened. A test observer, when there is one, is offered the texts first and
 * can take the alert over.
 */
#include "foundation/Alert.h"

#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include "src/TestObserver.h"

namespace foundation {

namespace {

bool hasDisplay() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

void runWarningAlert(const std::string& messageText,
                     const std::string& informativeText,
                     const std::string& buttonTitle) {
  if (internal::TestObserver* observer = internal::testObserver()) {
    if (observer->takeAlert(messageText, informativeText, buttonTitle))
      return;
  }
  // gtk_init_check reports failure instead of ending the process, so an unreachable display still
  // leads to the stderr line.
  if (hasDisplay() && gtk_init_check(nullptr, nullptr)) {
    // The texts go through "%s" so that a percent sign in them is not read as a format directive.
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                               GTK_BUTTONS_NONE, "%s", messageText.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             informativeText.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttonTitle.c_str(),
                          GTK_RESPONSE_OK);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Let the window system see the dialog go before the caller carries on.
    while (gtk_events_pending())
      gtk_main_iteration();
    return;
  }
  fprintf(stderr, "%s: %s\n", messageText.c_str(), informativeText.c_str());
  fflush(stderr);
}

}  // namespace foundation
