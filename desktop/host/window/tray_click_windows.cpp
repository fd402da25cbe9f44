/*
 * On Windows the tray toggle fires when the left button is released.
 */
#include "host/window/tray_click.h"

namespace cv::host {

const wxEventTypeTag<wxTaskBarIconEvent>& tray_toggle_event() { return wxEVT_TASKBAR_LEFT_UP; }

}  // namespace cv::host
