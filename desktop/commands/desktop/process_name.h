#pragma once
// The process name list_windows shows. The kernel's short name (comm) is cut at 15 bytes,
// so the executable's own file name comes first, then the program named on the command
// line, and comm only when neither can be read (another user's process, a kernel thread).
#include <optional>
#include <string>
#include <string_view>

namespace cv::commands {

// `exe_target`: where /proc/PID/exe points, when it could be read; `cmdline`: the raw
// /proc/PID/cmdline (NUL-separated arguments); `comm`: the raw /proc/PID/comm.
// Answers valid UTF-8.
std::string process_display_name(const std::optional<std::string>& exe_target, std::string_view cmdline,
                                 std::string_view comm);

}  // namespace cv::commands
