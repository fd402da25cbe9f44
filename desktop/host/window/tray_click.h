#pragma once
// The tray icon's event that toggles the main window: a left click reported when the
// button is released. GTK reports a left click only as the press (there is no release
// event), so there the press stands in for it.
#include <wx/taskbar.h>

namespace cv::host {

const wxEventTypeTag<wxTaskBarIconEvent>& tray_toggle_event();

}  // namespace cv::host
