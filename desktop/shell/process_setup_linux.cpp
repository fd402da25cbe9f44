#include "shell/process_setup.h"

#include "config/app_identity.h"
#include "host/services/process_control.h"
#include "host/services/quit_handshake.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <initializer_list>

namespace cv::shell {

// WebKitGTK keeps web storage under $XDG_DATA_HOME/<prgname>.
void set_process_identity() { g_set_prgname(config::kIdentifier); }

void quit_on_termination_requests() {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        sig,
        [](gpointer) -> gboolean {
          // The first request lets the page write its saves; a second one ends at once.
          static bool asked = false;
          if (asked) host::exit_process(0);
          asked = true;
          host::request_quit(0);
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
}

}  // namespace cv::shell
