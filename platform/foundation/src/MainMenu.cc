#include "foundation/MainMenu.h"

#include <signal.h>

#include <glib-unix.h>
#include <gtk/gtk.h>

namespace foundation {
namespace {

// Main thread only, like GTK itself.
struct MenuState {
  std::function<void()> quit;
  gulong key_hook = 0;
  guint key_signal = 0;
  guint term_source = 0;
  guint int_source = 0;
};
MenuState* g_menu = nullptr;

// The Quit command runs from its own idle pass, never inside the key event's
// emission or the signal watch, so that closing windows cannot pull a widget
// away under a running handler.
gboolean RunQuit(gpointer) {
  if (g_menu && g_menu->quit) {
    std::function<void()> quit = g_menu->quit;
    quit();
  }
  return G_SOURCE_REMOVE;
}

void ScheduleQuit() {
  g_idle_add(RunQuit, nullptr);
}

gboolean OnSignal(gpointer) {
  ScheduleQuit();
  return G_SOURCE_CONTINUE;
}

// An emission hook sees every "key-press-event" of the process. A key event
// is emitted on the top-level window before it travels to the focused
// widget, so looking at windows only sees each key press once.
gboolean OnKeyPress(GSignalInvocationHint*,
                    guint n_params,
                    const GValue* params,
                    gpointer) {
  if (n_params < 2 || !G_VALUE_HOLDS_OBJECT(&params[0]))
    return TRUE;
  GObject* target = G_OBJECT(g_value_get_object(&params[0]));
  if (!target || !GTK_IS_WINDOW(target))
    return TRUE;
  const GdkEvent* event =
      static_cast<const GdkEvent*>(g_value_get_boxed(&params[1]));
  if (!event || event->type != GDK_KEY_PRESS)
    return TRUE;
  const guint modifiers =
      event->key.state & gtk_accelerator_get_default_mod_mask();
  if (gdk_keyval_to_lower(event->key.keyval) == GDK_KEY_q &&
      modifiers == GDK_CONTROL_MASK) {
    ScheduleQuit();
  }
  return TRUE;  // Stay installed.
}

}  // namespace

void MainMenu::load(std::function<void()> quit) {
  unload();
  g_menu = new MenuState;
  g_menu->quit = std::move(quit);
  g_menu->term_source = g_unix_signal_add(SIGTERM, OnSignal, nullptr);
  g_menu->int_source = g_unix_signal_add(SIGINT, OnSignal, nullptr);
  if (gdk_display_get_default()) {
    gpointer widget_class = g_type_class_ref(GTK_TYPE_WIDGET);
    g_menu->key_signal = g_signal_lookup("key-press-event", GTK_TYPE_WIDGET);
    g_menu->key_hook = g_signal_add_emission_hook(g_menu->key_signal, 0,
                                                  OnKeyPress, nullptr, nullptr);
    g_type_class_unref(widget_class);
  }
}

void MainMenu::unload() {
  if (!g_menu)
    return;
  if (g_menu->key_hook)
    g_signal_remove_emission_hook(g_menu->key_signal, g_menu->key_hook);
  // Removing the last watch of a signal gives it back its default action.
  if (g_menu->term_source)
    g_source_remove(g_menu->term_source);
  if (g_menu->int_source)
    g_source_remove(g_menu->int_source);
  delete g_menu;
  g_menu = nullptr;
}

bool MainMenu::isLoaded() {
  return g_menu != nullptr;
}

}  // namespace foundation
