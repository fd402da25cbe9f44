#pragma once
// The line a desktop script prints as its very last step. Exit code 0 alone proves
// nothing: a PowerShell that never ran the script (a stub, a blocked host) also ends
// with 0, and its silence must read as a failure, not as "done" or "no windows".
#include <optional>
#include <string>
#include <string_view>

namespace cv::commands {

inline constexpr std::string_view kScriptDoneMarker = "cv-script-done";

// The script statement that prints the marker.
std::string done_marker_statement();

// What the script printed before its final marker line (line ends \n or \r\n), or
// nothing when the last line is not the marker.
std::optional<std::string_view> output_before_done_marker(std::string_view output);

}  // namespace cv::commands
