/*
 * Sets the title of a GTK window; null or another kind of GObject gives false.
 */
#include "foundation/Window.h"

#include <gtk/gtk.h>

namespace foundation {

bool setWindowTitle(void* window, const std::string& title) {
  if (!window || !GTK_IS_WINDOW(window))
    return false;
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  return true;
}

}  // namespace foundation
