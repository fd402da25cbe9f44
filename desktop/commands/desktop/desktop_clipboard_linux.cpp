#include "commands/desktop/desktop_clipboard.h"

#include "commands/ui_thread.h"

#include <gtk/gtk.h>

namespace cv::commands {

bool put_text_on_clipboard(const std::string& text) {
  bool ok = false;
  // The clipboard owner must answer paste requests later, so the text is handed to the
  // toolkit on its own thread, whose main loop serves them.
  run_on_ui_thread([&] {
    if (!gdk_display_get_default() && !gtk_init_check(nullptr, nullptr)) return;
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (!clipboard) return;
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    // Hands the text to a clipboard manager, when one runs, so it outlives this process.
    gtk_clipboard_store(clipboard);
    gdk_display_flush(gdk_display_get_default());
    ok = true;
  });
  return ok;
}

}  // namespace cv::commands
