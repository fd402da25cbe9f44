#pragma once
// Ends a registered child process group at once (SIGKILL to the group on Linux; the job
// object, or failing that the process, on Windows). Errors are ignored: the group may be gone.

namespace cv::commands {

void kill_child_group(long pgid_or_handle);

}  // namespace cv::commands
