#include "setup_app.h"

#include "command_bodies.h"
#include "main_window.h"

namespace cv::shell {

void setupApp(host::MainWindow& window) {
  // Through the same queue as the page's commands, so it never runs beside one.
  window.bridge().run_on_worker([] { (void)commands::install_builtin_skills(); });
}

}  // namespace cv::shell
