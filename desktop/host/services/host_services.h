#pragma once
// The host services the page may call as "plugin:{service}|{command}" (after the
// permission check): app, event, window, dialog, opener, process, autostart.
#include "host/bridge/bridge.h"

namespace cv::host {

class MainWindow;

ServiceHandler make_service_handler(MainWindow& window);

}  // namespace cv::host
