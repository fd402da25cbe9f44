#include "process_setup.h"

#include "app_identity.h"
#include "process_control.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <initializer_list>

namespace cv::shell {

// WebKitGTK keeps web storage under $XDG_DATA_HOME/<prgname>.
void set_process_identity() { g_set_prgname(config::kIdentifier); }

void quit_on_termination_requests() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(sig, [](gpointer) -> gboolean { host::exit_process(0); }, nullptr);
  }
}

}  // namespace cv::shell
