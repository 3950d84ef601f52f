#include "foundation/Application.h"

#include <gtk/gtk.h>

namespace foundation {

namespace {

// Marks a window that the prohibited policy hid, so that only those come
// back; the mark goes with the window when it is destroyed.
const char kHiddenByPolicy[] = "foundation-hidden-by-activation-policy";

}  // namespace

Application& Application::sharedApplication() {
  static Application* application = new Application();
  return *application;
}

void Application::setActivationPolicy(ActivationPolicy policy) {
  policy_ = policy;
  // No display: GTK is not initialised and there is no window to change.
  if (!gdk_display_get_default())
    return;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* window = GTK_WIDGET(item->data);
    if (policy == ActivationPolicy::kProhibited) {
      if (gtk_widget_get_visible(window)) {
        g_object_set_data(G_OBJECT(window), kHiddenByPolicy,
                          GINT_TO_POINTER(1));
        gtk_widget_hide(window);
      }
    } else if (g_object_get_data(G_OBJECT(window), kHiddenByPolicy)) {
      g_object_set_data(G_OBJECT(window), kHiddenByPolicy, nullptr);
      gtk_widget_show(window);
    }
  }
  g_list_free(windows);
}

}  // namespace foundation
