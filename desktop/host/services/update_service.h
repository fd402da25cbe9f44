#pragma once
// The updater service behind "plugin:updater|check" and "plugin:updater|download_and_install".
// Network work and verification run on threads of their own; replies and progress events
// come back on the UI thread, in order. Progress goes to the app event "cv://update-progress"
// ({"event": "Started" | "Progress" | "Finished", "data": {...}}), which the page listens
// to before it asks for the download.
#include "host/bridge/bridge.h"

namespace cv::host {

class MainWindow;

inline constexpr const char* kUpdateProgressEvent = "cv://update-progress";

// Answers null, or {rid, currentVersion, version, date, body}; a failure is one text.
void check_for_update(MainWindow& window, const ReplyFn& reply);
// args: {rid}. Answers null once the verified build is in place of the executable.
void download_and_install_update(MainWindow& window, const Json& args, const ReplyFn& reply);

}  // namespace cv::host
