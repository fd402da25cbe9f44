/*
 * Ignoring SIGPIPE and SIGXFSZ turns those events into EPIPE and EFBIG write errors for the host.
 * reset_child_signals undoes this, and any blocking, for spawned children.
 */
#include "base/host_signals.h"
#include "base/host_signals_linux.h"

#include <signal.h>

namespace cv::commands {

void ignore_write_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void reset_child_signals(posix_spawnattr_t& attr) {
  short flags = 0;
  posix_spawnattr_getflags(&attr, &flags);
  // Flags already set are kept. A caller that sets flags later must OR them in, or these two are
  // lost.
  posix_spawnattr_setflags(&attr, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
}

}  // namespace cv::commands
