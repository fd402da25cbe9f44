#include "shell/setup_app.h"

#include "commands/command_bodies.h"
#include "host/services/quit_handshake.h"
#include "host/window/app_icon.h"
#include "host/window/main_window.h"
#include "host/window/tray_icon.h"

#include <cstdio>

namespace cv::shell {

void setupApp(host::MainWindow& window) {
  // Through the same queue as the page's commands, so it never runs beside one.
  window.bridge().run_on_worker([] { (void)commands::install_builtin_skills(); });

  const wxIconBundle icons = host::app_icon_set();
  if (!icons.IsEmpty()) window.SetIcons(icons);

  // A tray failure is only reported: the app runs on with its window.
  if (auto error = host::create_tray(window, [] { host::request_quit(0); })) {
    std::fprintf(stderr, "tray setup failed: %s\n", error->c_str());
    std::fflush(stderr);
  }
}

}  // namespace cv::shell
