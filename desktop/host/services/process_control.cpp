/*
 * Keeps the window's save hook and runs the steps every way out shares: save, command cleanup,
 * flushing stdout and stderr.
 */
#include "host/services/process_control.h"

#include "commands/exit_cleanup.h"

#include <cstdio>

namespace cv::host {
namespace {
void (*g_before_exit)() = nullptr;
}  // namespace

void set_before_exit(void (*save)()) { g_before_exit = save; }

void run_exit_steps() {
  if (g_before_exit) {
    auto save = g_before_exit;
    // Cleared before the call, so a later way out never saves twice.
    g_before_exit = nullptr;
    save();
  }
  commands::run_exit_cleanup();
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace cv::host
