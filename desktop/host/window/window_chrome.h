#pragma once
// A window without the system frame still has to move, resize, maximize and look dark.
// window_chrome_linux.cpp keeps the GTK workarounds in one place.
class wxTopLevelWindow;

namespace cv::host {

enum class ResizeEdge { NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast };

void prefer_dark_theme();
// Called before the window is first shown and again after: the window manager must see no
// decorations (wx still asks for a border, menu and buttons on a frameless frame, which
// openbox and mutter draw as a title bar) yet every function, or maximize is refused.
void apply_frameless_hints(wxTopLevelWindow* window);
void begin_move_drag(wxTopLevelWindow* window);
void begin_resize_drag(wxTopLevelWindow* window, ResizeEdge edge);
// Raise and focus, also from another process's request (the single-instance reveal).
void present_window(wxTopLevelWindow* window);

}  // namespace cv::host
