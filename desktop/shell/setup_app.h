#pragma once
namespace cv::host {
class MainWindow;
}

namespace cv::shell {

// Runs once after the main window exists: installs the built-in skills (a failure is
// ignored) behind the command worker's queue.
void setupApp(host::MainWindow& window);

}  // namespace cv::shell
