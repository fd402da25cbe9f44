#include "process_control.h"

#include "exit_cleanup.h"
#include "single_instance.h"

#include <spawn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace cv::host {
namespace {
void (*g_before_exit)() = nullptr;

void finish() {
  if (g_before_exit) {
    auto save = g_before_exit;
    g_before_exit = nullptr;
    save();
  }
  commands::run_exit_cleanup();
  std::fflush(stdout);
  std::fflush(stderr);
}
}  // namespace

void set_before_exit(void (*save)()) { g_before_exit = save; }

void exit_process(int code) {
  finish();
  _exit(code);
}

void restart_process() {
  finish();
  release_single_instance();
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    char* argv[] = {exe, nullptr};
    pid_t pid = 0;
    posix_spawn(&pid, exe, nullptr, nullptr, argv, environ);
  }
  _exit(0);
}

}  // namespace cv::host
