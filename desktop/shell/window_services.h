#pragma once
// The host's services as the main window takes them: the table of services the page may
// call, the opener for outside addresses, and the deadline for a close request's answer.
#include "host/window/main_window.h"

namespace cv::shell {

host::WindowServices window_services();

}  // namespace cv::shell
