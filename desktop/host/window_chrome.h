#pragma once
// A window without the system frame still has to move, resize, maximize and look dark.
// window_chrome_linux.cpp keeps the GTK workarounds in one place.
class wxTopLevelWindow;

namespace cv::host {

enum class ResizeEdge { NorthWest, North, NorthEast, West, East, SouthWest, South, SouthEast };

void prefer_dark_theme();
// Called after the window is shown: a frameless GTK window refuses to maximize until its
// functions are set explicitly.
void allow_all_window_functions(wxTopLevelWindow* window);
void begin_move_drag(wxTopLevelWindow* window);
void begin_resize_drag(wxTopLevelWindow* window, ResizeEdge edge);
// Raise and focus, also from another process's request (the single-instance reveal).
void present_window(wxTopLevelWindow* window);

}  // namespace cv::host
