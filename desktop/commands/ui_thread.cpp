#include "commands/ui_thread.h"

#include <mutex>

namespace cv::commands {
namespace {

std::mutex g_mutex;
UiThreadRunner g_runner;

}  // namespace

void set_ui_thread_runner(UiThreadRunner runner) {
  std::lock_guard lock(g_mutex);
  g_runner = std::move(runner);
}

void run_on_ui_thread(const std::function<void()>& fn) {
  UiThreadRunner runner;
  {
    // Copied out so the lock is not held while the UI thread runs fn.
    std::lock_guard lock(g_mutex);
    runner = g_runner;
  }
  if (runner) {
    runner(fn);
  } else {
    fn();
  }
}

}  // namespace cv::commands
