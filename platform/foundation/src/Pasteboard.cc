#include "foundation/Pasteboard.h"

#include <gtk/gtk.h>

namespace foundation {

namespace {

GtkClipboard* ClipboardOrNull() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return nullptr;
  return gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
}

// The text this process offers; owned by the clipboard until it is cleared.
void GetText(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
  const std::string* text = static_cast<const std::string*>(data);
  gtk_selection_data_set_text(selection, text->data(),
                              static_cast<gint>(text->size()));
}

void ClearText(GtkClipboard*, gpointer data) {
  delete static_cast<std::string*>(data);
}

}  // namespace

Pasteboard& Pasteboard::generalPasteboard() {
  static Pasteboard* pasteboard = new Pasteboard();
  return *pasteboard;
}

bool Pasteboard::setString(const std::string& utf8) {
  GtkClipboard* clipboard = ClipboardOrNull();
  if (!clipboard)
    return false;
  // Offer every text target GTK knows (UTF8_STRING, TEXT, text/plain...).
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(list, 0);
  gint count = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
  gtk_target_list_unref(list);

  std::string* text = new std::string(utf8);
  gboolean taken = gtk_clipboard_set_with_data(clipboard, targets, count,
                                               GetText, ClearText, text);
  gtk_target_table_free(targets, count);
  if (!taken) {
    // The callbacks were not installed, so the text is still ours.
    delete text;
    return false;
  }
  // Let a clipboard manager keep the text after this process ends.
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
  gtk_clipboard_store(clipboard);
  return true;
}

boost::optional<std::string> Pasteboard::string() {
  GtkClipboard* clipboard = ClipboardOrNull();
  if (!clipboard)
    return boost::none;
  gchar* text = gtk_clipboard_wait_for_text(clipboard);
  if (!text)
    return boost::none;
  std::string result(text);
  g_free(text);
  return result;
}

}  // namespace foundation
