#include "src/renderer/renderer_clipboard.h"

#include <gtk/gtk.h>

namespace cef_internal {

namespace {

void OnOwnerChange(GtkClipboard* clipboard, GdkEvent* event, gpointer data) {
  // Only a selection this process owns is handed on. The owner's window is
  // asked for its type: the windows of other processes the clipboard has
  // seen are known here too (as foreign ones), and taking the browser
  // process's own offer for ours would hand the text back and forth for as
  // long as this process lives.
  GdkWindow* owner = event->owner_change.owner;
  if (!owner || gdk_window_get_window_type(owner) == GDK_WINDOW_FOREIGN)
    return;
  // Answered inside this process: the owner is here.
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text)
    return;
  webkit_web_extension_send_message_to_context(
      WEBKIT_WEB_EXTENSION(data),
      webkit_user_message_new(kClipboardTextName, g_variant_new_string(text)),
      nullptr, nullptr, nullptr);
  g_free(text);
}

}  // namespace

void HandClipboardToBrowser(WebKitWebExtension* extension) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return;
  g_signal_connect(
      gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD),
      "owner-change", G_CALLBACK(OnOwnerChange), extension);
}

}  // namespace cef_internal
