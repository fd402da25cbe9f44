#pragma once
// The window manager's managed windows that have a title, in its client-list order.
#include "commands/desktop/desktop_automation.h"
#include "commands/desktop/x11_display.h"

#include <vector>

namespace cv::commands {

struct ClientWindow {
  Window id = 0;
  WindowInfo info;
};

std::vector<ClientWindow> titled_client_windows(Display* d);

}  // namespace cv::commands
