#include "host/services/process_control.h"

#include "base/host_signals_linux.h"
#include "host/services/running_executable.h"
#include "host/services/single_instance.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace cv::host {
namespace {
// Read before anything can replace the file: afterwards /proc/self/exe names the old,
// unlinked inode ("... (deleted)").
const std::filesystem::path g_launched = running_executable();
}  // namespace

const std::filesystem::path& launched_executable() { return g_launched; }

void exit_process(int code) {
  run_exit_steps();
  release_single_instance();
  _exit(code);
}

void restart_process() {
  run_exit_steps();
  release_single_instance();
  if (!g_launched.empty()) {
    std::string exe = g_launched.string();
    char* argv[] = {exe.data(), nullptr};
    pid_t pid = 0;
    // The new instance starts as if from a shell: nothing ignored or blocked that this
    // one set up for itself.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    commands::reset_child_signals(attr);
    posix_spawn(&pid, exe.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
  }
  _exit(0);
}

}  // namespace cv::host
