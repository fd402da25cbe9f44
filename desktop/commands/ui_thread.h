#pragma once
// A few platform calls (the GTK clipboard) must run on the UI thread. The host installs a
// runner that hands the function to the UI thread and waits for it; without a host (the
// cv-invoke test driver) the function runs on the calling thread.
#include <functional>

namespace cv::commands {

using UiThreadRunner = std::function<void(const std::function<void()>&)>;

void set_ui_thread_runner(UiThreadRunner runner);
void run_on_ui_thread(const std::function<void()>& fn);

}  // namespace cv::commands
