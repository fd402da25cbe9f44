#include "process_control.h"

#include "host_signals_linux.h"
#include "single_instance.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace cv::host {
void exit_process(int code) {
  run_exit_steps();
  _exit(code);
}

void restart_process() {
  run_exit_steps();
  release_single_instance();
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    char* argv[] = {exe, nullptr};
    pid_t pid = 0;
    // The new instance starts as if from a shell: nothing ignored or blocked that this
    // one set up for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    commands::reset_child_signals(attr);
    posix_spawn(&pid, exe, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
  }
  _exit(0);
}

}  // namespace cv::host
