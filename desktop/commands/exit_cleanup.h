#pragma once
// Things a quitting process must undo while a command is still running on the worker:
// the running shell's process group is killed and half-written temporary files removed.
// Bodies register what they create and unregister it when done; the host calls
// run_exit_cleanup() on the way out.
#include <string>

namespace cv::commands {

void register_child_group(long pgid_or_handle);
void unregister_child_group(long pgid_or_handle);
void register_temp_file(const std::string& path);
void unregister_temp_file(const std::string& path);
void run_exit_cleanup();

}  // namespace cv::commands
