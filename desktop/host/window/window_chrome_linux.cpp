// GTK side of the frameless main window.
#include "host/window/window_chrome.h"

#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace cv::host {
namespace {

GtkWindow* gtk_window_of(wxTopLevelWindow* window) { return GTK_WINDOW(window->GetHandle()); }

// Where the pointer is now, and the button/time GTK needs to start a drag from a script
// message (there is no current GDK event then).
bool pointer_position(GtkWindow* window, int* x, int* y) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (!seat) return false;
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  if (!pointer) return false;
  gdk_device_get_position(pointer, nullptr, x, y);
  return true;
}

GdkWindowEdge to_gdk(ResizeEdge edge) {
  switch (edge) {
    case ResizeEdge::NorthWest: return GDK_WINDOW_EDGE_NORTH_WEST;
    case ResizeEdge::North: return GDK_WINDOW_EDGE_NORTH;
    case ResizeEdge::NorthEast: return GDK_WINDOW_EDGE_NORTH_EAST;
    case ResizeEdge::West: return GDK_WINDOW_EDGE_WEST;
    case ResizeEdge::East: return GDK_WINDOW_EDGE_EAST;
    case ResizeEdge::SouthWest: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case ResizeEdge::South: return GDK_WINDOW_EDGE_SOUTH;
    case ResizeEdge::SouthEast: return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

}  // namespace

void prefer_dark_theme() {
  if (GtkSettings* settings = gtk_settings_get_default())
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

void apply_frameless_hints(wxTopLevelWindow* window) {
  GtkWidget* widget = GTK_WIDGET(gtk_window_of(window));
  // Realized here so the hints are in place before the window is mapped: a window manager
  // that sees them only later draws its frame first and moves the window when it drops it.
  gtk_widget_realize(widget);
  if (GdkWindow* gdk = gtk_widget_get_window(widget)) {
    gdk_window_set_decorations(gdk, static_cast<GdkWMDecoration>(0));
    gdk_window_set_functions(gdk, GDK_FUNC_ALL);
  }
}

void begin_move_drag(wxTopLevelWindow* window) {
  GtkWindow* gtk = gtk_window_of(window);
  int x = 0, y = 0;
  if (!pointer_position(gtk, &x, &y)) return;
  gtk_window_begin_move_drag(gtk, 1, x, y, gtk_get_current_event_time());
}

void begin_resize_drag(wxTopLevelWindow* window, ResizeEdge edge) {
  GtkWindow* gtk = gtk_window_of(window);
  int x = 0, y = 0;
  if (!pointer_position(gtk, &x, &y)) return;
  gtk_window_begin_resize_drag(gtk, to_gdk(edge), 1, x, y, gtk_get_current_event_time());
}

void present_window(wxTopLevelWindow* window) {
  GtkWindow* gtk = gtk_window_of(window);
  gtk_window_deiconify(gtk);
  gtk_window_present_with_time(gtk, GDK_CURRENT_TIME);
}

}  // namespace cv::host
