#include "foundation/Application.h"

#include <gtk/gtk.h>
#include <stdlib.h>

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

// static
std::string Application::whyNoDisplay() {
  const char* x11 = getenv("DISPLAY");
  const char* wayland = getenv("WAYLAND_DISPLAY");
  const bool hasX11 = x11 && *x11;
  const bool hasWayland = wayland && *wayland;
  if (!hasX11 && !hasWayland)
    return "no display: DISPLAY is not set";
  if (gtk_init_check(nullptr, nullptr))
    return std::string();
  return std::string("cannot open display ") + (hasX11 ? x11 : wayland);
}

}  // namespace foundation
