// Calls that must run on the UI thread go through the host's runner when one is installed.
#include "commands/ui_thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace cv::commands {
namespace {

TEST(UiThread, UsesTheInstalledRunnerElseRunsDirectly) {
  int handed_over = 0;
  std::thread::id ran_on;
  set_ui_thread_runner([&](const std::function<void()>& fn) {
    ++handed_over;
    std::thread(fn).join();  // stands in for the UI thread
  });
  run_on_ui_thread([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(handed_over, 1);
  EXPECT_NE(ran_on, std::this_thread::get_id());

  set_ui_thread_runner(nullptr);
  run_on_ui_thread([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(handed_over, 1);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

}  // namespace
}  // namespace cv::commands
