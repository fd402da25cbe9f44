#pragma once
namespace cv::host {
class MainWindow;
}

namespace cv::shell {

// Runs once after the main window exists: installs the built-in skills (a failure is
// ignored) behind the command worker's queue, gives the window the product icon and
// creates the tray icon (a failure prints one "tray setup failed: " line).
void setupApp(host::MainWindow& window);

}  // namespace cv::shell
