#pragma once
// What the interface may call of the host services: the resolved permission table of the
// main window. The application's own host commands are not checked against it.
#include <span>
#include <string>
#include <string_view>

namespace cv::config {

inline constexpr std::string_view kMainWindowLabel = "main";

// Every granted name, "plugin:{service}|{command}", sorted.
std::span<const std::string_view> main_granted_commands();

// True when the window with this label may call the host-service command. Only "main" is
// granted anything; what the table does not list is refused.
bool is_granted(std::string_view window_label, std::string_view command);

// The error a refused call fails with at the caller.
std::string refusal_text(std::string_view command);

}  // namespace cv::config
