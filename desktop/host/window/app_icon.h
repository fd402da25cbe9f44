#pragma once
// The product mark as the window's and the tray's icon. Linux draws it from the mark's
// vector form; Windows takes the executable's icon group 32512.
#include <wx/bmpbndl.h>
#include <wx/iconbndl.h>

namespace cv::host {

// An empty bundle when the icon could not be made (the tray is then created without one).
wxBitmapBundle app_icon_bitmaps();
wxIconBundle app_icon_set();

}  // namespace cv::host
